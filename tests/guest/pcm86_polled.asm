; The 86 board's PCM with its request flag polled: the FIFO is filled above the interrupt level and played,
; and the program reads the control port with the interrupts off until it shows the flag. Then it lets the
; interrupts in, counts in the byte at results the requests of interrupt 12 (INT 14h) that come, taking each
; back at the PCM, and idles.

%include "guest.inc"
%include "board86.inc"


        jmp     start

on_pcm: push    ax
        push    dx
        inc     byte [cs:results]
        mov     dx, PCM_CONTROL
        mov     al, 0A7h                ; the flag taken back
        out     dx, al
        mov     al, 0B7h
        out     dx, al
        mov     al, 20h
        out     08h, al
        out     00h, al
        pop     dx
        pop     ax
        iret

start:  mov     byte [results], 0
        SET_VECTOR 14h, on_pcm
        in      al, 0Ah
        and     al, 0EFh
        out     0Ah, al
        in      al, 02h
        and     al, 7Fh
        out     02h, al
        OUTB    PCM_VOLUME, 0A0h
        OUTB    PCM_FORMAT, 60h         ; bytes, on the left
        OUTB    PCM_CONTROL, 27h        ; 4134 Hz, the level register selected
        OUTB    PCM_FORMAT, 0           ; the request at 128 bytes
        mov     cx, 384
        mov     dx, PCM_FIFO
        mov     al, 40h
.fill:  out     dx, al
        loop    .fill
        OUTB    PCM_CONTROL, 0B7h       ; playing
.poll:  in      al, dx
        test    al, 10h
        jz      .poll
        sti
        DONE
