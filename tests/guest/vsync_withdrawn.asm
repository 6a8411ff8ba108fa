; Arms the vertical-sync interrupt once and lets a whole retrace pass with interrupts off.
; results: 0 interrupts taken, 1 the retrace status that the handler saw

%include "guest.inc"

RETRACE equ     20h

        SET_VECTOR 0Ah, on_vsync
        OUTB    02h, 0FBh               ; only request 2
        out     64h, al
.display:
        in      al, 60h
        test    al, RETRACE
        jz      .display
.retrace:
        in      al, 60h
        test    al, RETRACE
        jnz     .retrace
        sti
        DONE

on_vsync:
        inc     byte [results]
        in      al, 60h
        and     al, RETRACE
        mov     [results + 1], al
        OUTB    00h, 20h
        iret
