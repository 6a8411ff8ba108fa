; A 640x400 picture in 16 colours under one red letter. Byte n of plane p is bits 4-11 of n * (2p + 3); palette
; entry i has green i, red 15 - i and blue 5i, of which the palette takes the low four bits.

%include "guest.inc"
%include "colour_picture.inc"

        OUTB    6Ah, 01h                ; 16 colours
        OUTB    68h, 08h                ; 400 lines...
        OUTB    0A2h, 4Bh
        OUTB    0A0h, 00h               ; ...none of them repeated

        COLOUR_PICTURE

        push    0A000h
        pop     es
        mov     word [es:0], 'M'
        mov     byte [es:2000h], 41h    ; red
        OUTB    62h, 0Dh                ; both displays on
        OUTB    0A2h, 0Dh
        DONE

