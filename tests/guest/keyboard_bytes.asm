; Records every byte that the keyboard sends, from its interrupt.
; Results: word 0 the number of bytes, then the bytes.

%include "guest.inc"

        SET_VECTOR 09h, on_keyboard
        sti
        DONE

on_keyboard:
        push    ax
        push    bx
        in      al, 41h
        mov     bx, [results]
        mov     [results + 2 + bx], al
        inc     word [results]
        OUTB    00h, 20h
        pop     bx
        pop     ax
        iret
