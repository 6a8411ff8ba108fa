; Copies CS:2000h-9FFFh to 2000:0000 and to 3000:0000 by REP MOVSW with a CS: prefix, once in each order of
; the prefixes, while the timer interrupts it. DS points elsewhere, so a lost prefix spoils the copy.
; Results: for each copy, the number of interrupts that returned to its first prefix.

%include "guest.inc"

source          equ     2000h
words           equ     4000h

%macro PREPARE 1
        push    %1
        pop     es
        mov     si, source
        xor     di, di
        mov     cx, words
%endmacro

        SET_VECTOR 8, tick
        OUTB    00h, 11h                ; the master controller: vectors from 8, the timer alone unmasked
        OUTB    02h, 08h
        OUTB    02h, 80h
        OUTB    02h, 1Dh
        OUTB    02h, 0FEh
        OUTB    77h, 36h                ; counter 0: a square wave with a period of 100h
        OUTB    71h, 00h
        OUTB    71h, 01h
        push    4000h
        pop     ds
        cld
        sti

        PREPARE 2000h
first:  db      2Eh, 0F3h               ; CS: REP
        movsw
        PREPARE 3000h
second: db      0F3h, 2Eh               ; REP CS:
        movsw
        DONE

tick:   push    ax
        push    bp
        mov     bp, sp
        cmp     word [bp+4], first
        jne     .other
        inc     word [cs:results]
.other: cmp     word [bp+4], second
        jne     .leave
        inc     word [cs:results + 2]
.leave: OUTB    00h, 20h                ; end of interrupt
        pop     bp
        pop     ax
        iret
