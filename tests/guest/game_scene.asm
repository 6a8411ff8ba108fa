; The load of a game: at every vertical sync the whole screen is painted anew through the GRCG, and in
; between the processor is busy with the mixed loop.

%include "guest.inc"

        OUTB    6Ah, 01h                ; 16 colours
        mov     ah, 42h                 ; 640x400
        mov     ch, 0C0h
        int     18h
        mov     ah, 40h                 ; graphics on
        int     18h
        SET_VECTOR 0Ah, on_vsync
        OUTB    02h, 0FBh               ; only request 2
        out     64h, al
        sti
        jmp     busy

on_vsync:
        pusha
        inc     word [results]          ; screens painted
        OUTB    7Ch, 80h                ; every plane takes its tile
        mov     al, [results]
        mov     cx, 4
.tile:  out     7Eh, al
        rol     al, 3
        loop    .tile
        push    0A800h
        pop     es
        xor     di, di
        mov     cx, 640 * 400 / 16
        rep stosw
        out     64h, al
        OUTB    00h, 20h
        popa
        iret

busy:
%include "mixed_loop.asm"
