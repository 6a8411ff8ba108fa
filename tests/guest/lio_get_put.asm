; Installs the LIO vectors from the ROM's table, draws in sixteen colours, gets the drawing, puts it
; elsewhere and writes a letter. Leaves the OR of all results, the colour of a dot of the copy, and the
; graphic GDC's status at the end.

%include "guest.inc"

lio_segment     equ     0F990h
buffer          equ     4000h

%macro LIO 2                            ; vector, parameter block
        mov     bx, %2
        int     %1
        or      [results], ah
%endmacro

        push    lio_segment
        pop     ds
        push    0
        pop     es
        mov     cx, [0]
        mov     si, 2
install:
        lodsw
        mov     di, ax
        shl     di, 2
        movsw
        mov     [es:di], ds
        loop    install
        push    cs
        pop     ds

        mov     byte [results], 0
        LIO     0A0h, 0
        LIO     0A1h, screen
        LIO     0A3h, colours
        LIO     0A5h, 0
        LIO     0A7h, box
        LIO     0A7h, diagonal
        LIO     0ABh, get
        LIO     0ACh, put
        LIO     0ADh, letter
        LIO     0AFh, point
        mov     [results + 1], al
        in      al, 0A0h
        mov     [results + 2], al
        DONE

screen:         db      3, 0, 0, 1
colours:        db      0, 1, 0, 14, 2
box:            dw      13, 20, 49, 50
                db      12, 2, 1, 9
diagonal:       dw      15, 22, 35, 42
                db      0FFh, 0, 0
get:            dw      13, 20, 49, 50, buffer, 1000h, 2000
put:            dw      302, 333, buffer, 1000h, 2000
                db      0, 0, 0, 0
letter:         dw      100, 100, '~'
                db      0, 1, 4, 1
point:          dw      305, 336
