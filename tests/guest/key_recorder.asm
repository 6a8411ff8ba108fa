; Records every byte that the keyboard sends.
; results: 0 the count, from 1 on the bytes

%include "guest.inc"

        SET_VECTOR 09h, on_key
        OUTB    02h, 0FDh               ; only request 1
        sti
        DONE

on_key: inc     byte [results]
        mov     bl, [results]
        xor     bh, bh
        in      al, 41h
        mov     [results + bx], al
        OUTB    00h, 20h
        iret
