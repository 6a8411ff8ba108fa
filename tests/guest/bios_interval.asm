; Starts an interval of one second and idles. Result: how often the routine was called.

%include "guest.inc"

        mov     ah, 02h
        mov     bx, expired
        mov     cx, 100
        int     1Ch
        sti
        DONE

expired:
        inc     word [cs:results]
        iret
