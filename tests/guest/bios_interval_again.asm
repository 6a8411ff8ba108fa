; Starts an interval of 100 ms whose routine asks for another each time, and idles. Result: how often the
; routine was called.

%include "guest.inc"

PERIOD          equ     10              ; in units of 10 ms

        mov     ah, 02h
        mov     bx, expired
        mov     cx, PERIOD
        int     1Ch
        sti
        DONE

expired:
        inc     word [cs:results]
        push    ax
        push    cx
        mov     ah, 03h
        mov     cx, PERIOD
        int     1Ch
        pop     cx
        pop     ax
        iret
