; Calls one BIOS service with the registers as the test has set them, and leaves them as they come back.
; The test writes the vector into the INT instruction. Result: the FLAGS word.

%include "guest.inc"

        sti
        int     0
        pushf
        pop     word [cs:results]
        DONE
