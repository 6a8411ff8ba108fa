; Under DOS: draws through LIO as a BASIC compiler's run-time does. It sets the vectors INT A0h-AFh and CEh
; from the table at F990:0000, and keeps LIO's work area in its own data segment.
;   1. page 0, 640x400 in sixteen colours: a styled line, a box, three filled boxes (plain, in their own
;      colour, tiled), a clipped line, two points, and an image got and put twice (PSET, then XOR). Prints
;      "LIO1 AH=" and the OR of every result, then the colours that GPOINT2 reads at the points of `reads1`.
;      Waits for a key.
;   2. page 1, 640x200 on the lower half, shown: a cleared view, a filled box, a long line and a point.
;      Prints "LIO2 AH=" and the colours at `reads2`. Waits for a key.
;   3. page 0 shown again at 400 lines, and returns.

%include "dos.inc"

image_buffer    equ     2000h           ; beyond LIO's work area at 0620h-0637h, 0A08h and 104Ch-106Dh

%macro LIO 2                            ; vector, parameter block
        mov     bx, %2
        int     %1
        or      [results], ah
%endmacro

        LIO_VECTORS

        mov     [image_seg], ds
        mov     [tile_seg], ds
        mov     [put_seg1], ds
        mov     [put_seg2], ds
        LIO     0A0h, 0
        LIO     0A1h, screen1
        LIO     0A3h, colours
        LIO     0A5h, 0
        LIO     0A2h, view1
        LIO     0A7h, styled
        LIO     0A7h, box
        LIO     0A7h, filled
        LIO     0A7h, own_colour
        LIO     0A7h, tiled
        LIO     0A7h, clipped
        mov     ah, 1
        LIO     0A6h, point_fg
        mov     ah, 1
        LIO     0A6h, point_12
        LIO     0ABh, get
        LIO     0ACh, put_set
        LIO     0ACh, put_xor
        PRINT   phase1
        mov     si, reads1
        call    report
        call    wait_key

        mov     byte [results], 0
        LIO     0A1h, screen2
        LIO     0A2h, view2
        LIO     0A5h, 0
        LIO     0A7h, filled2
        LIO     0A7h, long_line
        mov     ah, 1
        LIO     0A6h, point2
        PRINT   phase2
        mov     si, reads2
        call    report
        call    wait_key
        LIO     0A1h, screen1
        EXIT

; Prints the results, then for each point of the list at SI, which ends in FFFFh, ",colour". Then a new line.
report:
        mov     al, [results]
        xor     ah, ah
        call    print_number
.point:
        cmp     word [si], 0FFFFh
        je      .done
        mov     dl, ','
        mov     ah, 02h
        int     21h
        mov     bx, si
        int     0AFh
        xor     ah, ah
        call    print_number
        add     si, 4
        jmp     .point
.done:
        PRINT   new_line
        ret

wait_key:
        mov     ah, 08h
        int     21h
        ret

        PRINT_NUMBER_ROUTINE

results:        db      0
screen1:        db      3, 0, 0, 1
colours:        db      0, 0, 0, 7, 2
view1:          dw      8, 16, 631, 383
                db      0, 0
styled:         dw      0, 20, 639, 20
                db      13, 0, 1, 33h, 0F5h
box:            dw      40, 40, 140, 100
                db      9, 1, 0
filled:         dw      220, 100, 160, 40
                db      4, 2, 0
own_colour:     dw      240, 40, 300, 100
                db      14, 2, 1, 2
tiled:          dw      320, 40, 380, 100
                db      15, 2, 2, 0, 0, 5
                dw      tile
tile_seg:       dw      0
clipped:        dw      -50, 300, 150, 500
                db      10, 0, 0
point_fg:       dw      600, 300
                db      0FFh
point_12:       dw      601, 300
                db      12
get:            dw      36, 18, 100, 60, image_buffer
image_seg:      dw      0
                dw      4000
put_set:        dw      403, 201, image_buffer
put_seg1:       dw      0
                dw      4000
                db      0, 0, 0, 0
put_xor:        dw      410, 205, image_buffer
put_seg2:       dw      0
                dw      4000
                db      4, 0, 0, 0
tile:           db      80h, 0Fh, 55h, 0C3h, 18h
reads1:         dw      40, 40, 170, 50, 260, 60, 240, 40, 8, 358, 7, 20, 601, 300, 600, 300, 403, 203
                dw      0FFFFh

screen2:        db      0, 0, 3, 33
view2:          dw      0, 0, 639, 199
                db      0, 0
filled2:        dw      100, 50, 199, 99
                db      5, 2, 0
long_line:      dw      0, 0, 639, 199
                db      3, 0, 0
point2:         dw      630, 10
                db      6
reads2:         dw      100, 50, 639, 199, 630, 10, 320, 100, 0FFFFh

phase1:         db      'LIO1 AH=$'
phase2:         db      'LIO2 AH=$'
new_line:       db      13, 10, '$'
