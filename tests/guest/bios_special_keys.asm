; Counts the interrupts of STOP and COPY. After COPY, the next byte from the keyboard restarts the machine
; from inside its interrupt, which is never ended.

%include "guest.inc"

        SET_VECTOR 06h, stop
        SET_VECTOR 05h, copy
        sti
        DONE

stop:   inc     byte [cs:results]
        iret

copy:   inc     byte [cs:results + 1]
        SET_VECTOR 09h, restart
        iret

restart:
        jmp     0FFFFh:0
