; Under DOS: a resident ADPCM player on the 86 board with ADPCM (OPNA at 188h, interrupt 12 = INT 14h). It
; writes a sample of SAMPLE bytes into the ADPCM memory through register 8, in the 8-bit organisation, or in
; the 1-bit one when the command line holds '1', reads it back and counts the bytes that differ, then plays it
; over and over (repeat) on both sides. The sample is a square wave of PERIOD nibbles: PERIOD / 2 nibbles of
; Fh (down) and PERIOD / 2 of 7 (up). Timer B is its tick; at each tick it reads the extended status and
; counts the ends of the sample that it shows, and clears them. INT 61h AH=1 waits for the end of the present
; pass, stops the unit and the timer, lets go of the vectors and the mask, and answers AX passes played, BX
; ticks without the timer's flag, DX bytes that read back wrong, CX its segment.

%include "dos.inc"
%include "opn.inc"
%include "board86.inc"

        jmp     install

TIMER_B         equ     221
SAMPLE          equ     4000
PERIOD          equ     40
DELTA_N         equ     26062           ; 22057 Hz
LEVEL           equ     128
END_FLAG        equ     04h
CLEAR_FLAGS     equ     80h

old14:          dd      0
old61:          dd      0
old_masks:      db      0, 0
layout:         db      0C0h            ; control 2: both sides, 8-bit organisation
passes:         dw      0
no_flag:        dw      0
bad:            dw      0

        OPN_ROUTINES

        ADPCM_ROUTINE

; The extended status into AL.
adpcm_status:
        push    dx
        mov     dx, OPN_EXT
        in      al, dx
        pop     dx
        ret

; Counts an end of the sample that the status shows, and clears it.
count_end:
        call    adpcm_status
        test    al, END_FLAG
        jz      .done
        inc     word [cs:passes]
        mov     ax, (CLEAR_FLAGS << 8) | 10h
        call    adpcm
.done:  ret

on_board:
        pusha
        mov     dx, OPN
        in      al, dx
        test    al, 02h
        jnz     .tick
        inc     word [cs:no_flag]
        jmp     .eoi
.tick:  mov     ax, 3A27h               ; clear both flags, keep B enabled and loaded
        call    opn
        call    count_end
.eoi:   EOI_SLAVE
        popa
        iret

        QUERY_HANDLER "AD"
        cli
        call    count_end               ; an end that the last tick has not seen
        mov     cx, 0
.wait:  call    adpcm_status            ; half a second, and a little more
        test    al, END_FLAG
        jnz     .ended
        push    cx
        mov     cx, 4
.pause: loop    .pause
        pop     cx
        loop    .wait
.ended: mov     ax, 0100h               ; reset: stopped
        call    adpcm
        xor     ax, ax
        call    adpcm
        call    count_end
        mov     ax, 0027h               ; timers stopped
        call    opn
        BOARD_GIVEN_BACK 12, 14h, old14
        ANSWER passes, no_flag, bad

resident_end:

; The byte of the sample at SI into AL.
sample_byte:
        mov     ax, si
        xor     dx, dx
        mov     bx, PERIOD / 2
        div     bx
        mov     al, 0FFh
        test    dx, dx
        jz      .got
        cmp     dx, PERIOD / 4
        jb      .got
        mov     al, 77h
.got:   ret

; From the start (0) to the stop address (the sample's last unit), in the access mode AL.
        ADPCM_FROM_START_ROUTINE [stop], [stop + 1]

install:
        cmp     byte [80h], 2
        jb      .chosen
        cmp     byte [82h], '1'
        jne     .chosen
        or      byte [layout], 02h
        mov     word [stop], SAMPLE / 32 - 1
.chosen:
        mov     dx, BOARD_MODE          ; the OPNA's extension on
        mov     al, 1
        out     dx, al
        mov     ax, 0100h               ; reset
        call    adpcm
        xor     ax, ax
        call    adpcm
        mov     ah, [layout]
        mov     al, 01h
        call    adpcm
        mov     ax, 0FF0Ch              ; limit: the whole memory
        call    adpcm
        mov     ax, 0FF0Dh
        call    adpcm
        mov     ax, 0010h               ; no flag masked
        call    adpcm

        mov     al, 60h                 ; write
        call    from_start
        xor     si, si
.write: call    sample_byte
        mov     ah, al
        mov     al, 08h
        call    adpcm
        inc     si
        cmp     si, SAMPLE
        jb      .write

        mov     al, 20h                 ; read: each byte comes two reads late
        call    from_start
        mov     dx, OPN_EXT
        mov     al, 08h
        out     dx, al
        add     dx, 2
        in      al, dx
        in      al, dx
        xor     si, si
.read:  mov     dx, OPN_EXT + 2
        in      al, dx
        mov     cl, al
        call    sample_byte
        cmp     al, cl
        je      .same
        inc     word [bad]
.same:  inc     si
        cmp     si, SAMPLE
        jb      .read

        xor     al, al
        call    from_start
        mov     ax, (CLEAR_FLAGS << 8) | 10h
        call    adpcm
        mov     ax, (DELTA_N & 0FFh) << 8 | 09h
        call    adpcm
        mov     ax, (DELTA_N >> 8) << 8 | 0Ah
        call    adpcm
        mov     ax, (LEVEL << 8) | 0Bh
        call    adpcm

        HOOK_VECTOR 14h, on_board, old14
        HOOK_VECTOR 61h, on_query, old61
        cli
        LET_IN_SLAVE 12, old_masks
        mov     ax, (TIMER_B << 8) | 26h
        call    opn
        mov     ax, 3A27h               ; timer B enabled and loaded; both flags cleared, as the firmware
                                        ; leaves timer A's standing, which would hold the line
        call    opn
        mov     ax, 0B000h              ; play from memory, repeat
        call    adpcm
        sti

        PRINT   resident_text
        mov     ax, [bad]
        call    print_number
        STAY_RESIDENT crlf, resident_end

        PRINT_NUMBER_ROUTINE

; The sample's last unit of the address registers: 32 bits in the 8-bit organisation, and 32 bit addresses,
; each a byte across the eight planes, in the 1-bit one.
stop:           dw      SAMPLE / 4 - 1
resident_text:  db      "PLAYING BAD=$"
crlf:           db      13, 10, "$"
