; Calls INT 1Bh once, with the buffer at 2000:0000 and the carry opposite to what a success leaves.
;
; results: +0 AX, +2 BX, +4 CX, +6 DX, both before and after the call; +8 FLAGS after it

%include "guest.inc"

        sti
        push    2000h
        pop     es
        xor     bp, bp
        mov     ax, [results]
        mov     bx, [results + 2]
        mov     cx, [results + 4]
        mov     dx, [results + 6]
        stc
        int     1Bh
        mov     [results], ax
        mov     [results + 2], bx
        mov     [results + 4], cx
        mov     [results + 6], dx
        pushf
        pop     word [results + 8]
        DONE
