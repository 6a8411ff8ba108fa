; Under DOS: the ADPCM memory of an OPNA at 188h as a driver's memory test finds it. The unit is reset by its
; control 1 (01h, then 00h) and its flag control left as the chip's reset left it. Then, in each layout of
; the memory (control 2 00h, whose addresses count 4 bytes, and 02h, whose addresses count 32), the whole
; 256 KB is written byte by byte from address 0 with the stop and the limit at its top, waiting after each
; byte for BRDY in the extended status (up to 1000 reads); then read back, after the two reads that give
; nothing yet, and compared with what was written. One line a layout, with the bytes after which BRDY did not
; come (the writing stops at the first), the end flag as the status showed it once the last byte was
; written, and the bytes that read back wrong (at most 65535):
;   "LAYOUT=00 NOREADY=0 EOS=04 BAD=0"

%include "dos.inc"
%include "opn.inc"
%include "board86.inc"

BRDY            equ     08h
EOS             equ     04h
REG_DATA        equ     08h


        mov     dx, BOARD_MODE
        mov     al, 1                   ; the OPNA's extension on
        out     dx, al
        mov     ax, 0100h               ; reset
        call    adpcm
        xor     ax, ax
        call    adpcm

        mov     si, layouts
.layout:
        lodsb
        mov     [control2], al
        lodsw
        mov     [top], ax
        push    si
        call    test_layout
        pop     si
        cmp     si, layouts_end
        jb      .layout
        EXIT

; One layout: the control 2 in [control2] and the top address in [top].
test_layout:
        mov     word [noready], 0
        mov     word [bad], 0
        mov     al, 60h                 ; memory write
        call    set_up
        mov     dx, OPN_EXT
        mov     al, REG_DATA
        out     dx, al
        xor     bx, bx                  ; BH: which 64 KB
        xor     si, si
.write:
        call    pattern
        mov     dx, OPN_EXT + 2
        out     dx, al
        mov     dx, OPN_EXT
        mov     cx, 1000
.ready: in      al, dx
        test    al, BRDY
        loopz   .ready
        jnz     .next
        inc     word [noready]
        jmp     .written
.next:  inc     si
        jnz     .write
        inc     bh
        cmp     bh, 4
        jb      .write
.written:
        in      al, dx
        and     al, EOS
        mov     [eos], al

        mov     al, 20h                 ; memory read
        call    set_up
        mov     dx, OPN_EXT
        mov     al, REG_DATA
        out     dx, al
        mov     dx, OPN_EXT + 2
        in      al, dx
        in      al, dx
        xor     bx, bx
        xor     si, si
.read:  in      al, dx
        mov     cl, al
        call    pattern
        cmp     al, cl
        je      .same
        inc     word [bad]
        jnz     .same
        dec     word [bad]
.same:  inc     si
        jnz     .read
        inc     bh
        cmp     bh, 4
        jb      .read
        xor     ax, ax                  ; control 1 back to 0
        call    adpcm

        PRINT   layout_text
        mov     al, [control2]
        call    print_hex_byte
        PRINT_COUNT noready_text, noready
        PRINT   eos_text
        mov     al, [eos]
        call    print_hex_byte
        PRINT_COUNT bad_text, bad
        PRINT   line_end
        ret

; Control 1 AL, control 2 [control2], the start 0, the stop and the limit [top].
set_up:
        mov     ah, al
        xor     al, al
        call    adpcm
        mov     ah, [control2]
        mov     al, 01h
        call    adpcm
        mov     ax, 0002h
        call    adpcm
        mov     ax, 0003h
        call    adpcm
        mov     ah, [top]
        mov     al, 04h
        call    adpcm
        mov     al, 0Ch
        call    adpcm
        mov     ah, [top + 1]
        mov     al, 05h
        call    adpcm
        mov     al, 0Dh
        call    adpcm
        ret

; The byte that belongs at BH:SI, into AL. Changes AH.
pattern:
        mov     ax, si
        xor     al, ah
        add     al, bh
        xor     al, 5Ah
        ret

        OPN_ROUTINES
        ADPCM_ROUTINE
        PRINT_NUMBER_ROUTINE
        PRINT_HEX_ROUTINE

layouts:        db      00h
                dw      0FFFFh
                db      02h
                dw      1FFFh
layouts_end:
control2:       db      0
top:            dw      0
noready:        dw      0
eos:            db      0
bad:            dw      0
layout_text:    db      "LAYOUT=$"
noready_text:   db      " NOREADY=$"
eos_text:       db      " EOS=$"
bad_text:       db      " BAD=$"
line_end:       db      13, 10, "$"
