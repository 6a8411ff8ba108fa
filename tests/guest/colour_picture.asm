; A 640x400 picture in 16 colours under one red letter. Byte n of plane p is bits 4-11 of n * (2p + 3); palette
; entry i has green i, red 15 - i and blue 5i, of which the palette takes the low four bits.

%include "guest.inc"

        OUTB    6Ah, 01h                ; 16 colours
        OUTB    68h, 08h                ; 400 lines...
        OUTB    0A2h, 4Bh
        OUTB    0A0h, 00h               ; ...none of them repeated

        xor     bx, bx
.entry: mov     al, bl
        out     0A8h, al
        out     0AAh, al
        xor     al, 0Fh
        out     0ACh, al
        imul    ax, bx, 5
        out     0AEh, al
        inc     bx
        cmp     bx, 16
        jne     .entry

        mov     si, planes
        mov     dx, 3
.plane: lodsw
        mov     es, ax
        xor     di, di
        xor     bx, bx
        mov     cx, 8000h
.byte:  mov     ax, bx
        shr     ax, 4
        stosb
        add     bx, dx
        loop    .byte
        add     dx, 2
        cmp     si, planes_end
        jne     .plane

        push    0A000h
        pop     es
        mov     word [es:0], 'M'
        mov     byte [es:2000h], 41h    ; red
        OUTB    62h, 0Dh                ; both displays on
        OUTB    0A2h, 0Dh
        DONE

planes: dw      0A800h, 0B000h, 0B800h, 0E000h
planes_end:
