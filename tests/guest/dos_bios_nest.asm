; Under DOS: reads the first cylinders of the system floppy, track by track, through INT 1Bh, while the
; interval timer interrupts at 1 kHz and the vertical sync is counted. The command's first letter says what
; the timer's handler does meanwhile, every 16th tick, with interrupts on again and its request ended:
;   S  asks INT 1Bh for the sense of the second drive (AL = 91h), which needs no interrupt of the controller;
;   K  asks INT 18h whether a key waits (AH = 01h);
;   D  reads the first sector of the same drive into a buffer of its own, while the program itself reads no
;      floppy but waits for a key through INT 18h AH=00h, and prints "KEY=hhhh" behind the rest;
;   anything else, nothing.
; Prints START before the first read and END after the last, then "TICKS=n VSYNCS=n NESTED=n ERRORS=n
; SUM=hhhh", the sum of all bytes read, in words, modulo 10000h.

%include "dos.inc"

CYLINDERS       equ     20
TRACK_BYTES     equ     8192

        mov     al, [82h]
        and     al, 0DFh                ; upper case
        mov     [mode], al

        HOOK_VECTOR 08h, timer, old08
        HOOK_VECTOR 0Ah, vsync, old0a
        TIMER_RATE 1000, old_mask
        cli
        LET_IN  2, old_mask2
        out     64h, al
        sti
        PRINT   start_text
        cmp     byte [mode], 'D'
        jne     .tracks
        xor     ah, ah
        int     18h
        mov     [key], ax
        jmp     .done
.tracks:
        xor     si, si                  ; cylinder and head: SI / 2, SI & 1
.track:
        mov     ax, si
        shr     ax, 1
        mov     cl, al
        mov     dh, 0
        test    si, 1
        jz      .head
        mov     dh, 1
.head:
        mov     ax, 5690h               ; read, seek first, MFM; 1 MB interface, unit 0
        mov     bx, TRACK_BYTES
        mov     ch, 3                   ; 1024 bytes
        mov     dl, 1
        push    ds
        pop     es
        mov     bp, buffer
        int     1Bh
        jnc     .sum
        inc     word [errors]
        jmp     .next
.sum:
        mov     bx, buffer
        mov     cx, TRACK_BYTES / 2
.add:
        mov     ax, [bx]
        add     [sum], ax
        add     bx, 2
        loop    .add
.next:
        inc     si
        cmp     si, CYLINDERS * 2
        jb      .track

.done:
        PRINT   end_text
        cli
        MASK_BACK old_mask2
        TIMER_BACK old_mask
        sti
        RESTORE_VECTOR 08h, old08
        RESTORE_VECTOR 0Ah, old0a

        PRINT   ticks_text
        mov     ax, [ticks]
        call    print_number
        PRINT   vsyncs_text
        mov     ax, [vsyncs]
        call    print_number
        PRINT   nested_text
        mov     ax, [nested]
        call    print_number
        PRINT   errors_text
        mov     ax, [errors]
        call    print_number
        PRINT   sum_text
        mov     ax, [sum]
        call    print_hex_word
        cmp     byte [mode], 'D'
        jne     .no_key
        PRINT   key_text
        mov     ax, [key]
        call    print_hex_word
.no_key:
        PRINT   crlf
        EXIT

timer:
        push    ax
        inc     word [cs:ticks]
        mov     al, 20h
        out     00h, al
        test    word [cs:ticks], 15
        jnz     .done
        cmp     byte [cs:busy], 0
        jne     .done
        mov     byte [cs:busy], 1
        sti
        pusha
        cmp     byte [cs:mode], 'S'
        jne     .key
        mov     ax, 0491h
        int     1Bh
        inc     word [cs:nested]
        jmp     .back
.key:
        cmp     byte [cs:mode], 'D'
        jne     .sense_key
        push    cs
        pop     es
        mov     bp, own_sector
        mov     ax, 5690h
        mov     bx, 1024
        mov     cx, 0300h
        mov     dx, 0001h
        int     1Bh
        inc     word [cs:nested]
        jmp     .back
.sense_key:
        cmp     byte [cs:mode], 'K'
        jne     .back
        mov     ah, 01h
        int     18h
        inc     word [cs:nested]
.back:
        popa
        cli
        mov     byte [cs:busy], 0
.done:
        pop     ax
        iret

vsync:
        VSYNC_COUNT_AND_RETURN vsyncs

        PRINT_NUMBER_ROUTINE
        PRINT_HEX_ROUTINE

start_text:     db      "START", 13, 10, "$"
end_text:       db      "END", 13, 10, "$"
ticks_text:     db      "TICKS=$"
vsyncs_text:    db      " VSYNCS=$"
nested_text:    db      " NESTED=$"
errors_text:    db      " ERRORS=$"
sum_text:       db      " SUM=$"
key_text:       db      " KEY=$"
crlf:           db      13, 10, "$"

old08:          dd      0
old0a:          dd      0
old_mask:       db      0
old_mask2:      db      0
mode:           db      0
busy:           db      0
ticks:          dw      0
vsyncs:         dw      0
nested:         dw      0
errors:         dw      0
sum:            dw      0
key:            dw      0

own_sector:     times 1024 db 0
buffer:
