; Under DOS: one picture in one of the machine's ways of showing it, left on the screen for the test, with
; DOS's prompt over it. Graphics of every colour (byte n of plane p is bits 4-11 of n * (2p + 3)) in the
; analog colours green i, red 15 - i and blue 5i, and a row of text cells in every attribute. The argument
; picks the ways, one letter each, applied in turn:
;   A  graphics with text over them, 400 lines
;   T  text alone                 G  graphics alone
;   2  200-line graphics           D  the digital palette
;   M  monochrome graphics         4  40-column text
;   O  the display switched off
; It prints SHOWN <argument>.

%include "dos.inc"
%include "colour_picture.inc"

        mov     al, 08h                 ; 400 lines, colour, 80 columns, display on
        out     68h, al
        mov     al, 02h
        out     68h, al
        mov     al, 04h
        out     68h, al
        mov     al, 0Fh
        out     68h, al
        mov     al, 01h                 ; 16 colours
        out     6Ah, al
        mov     ah, 0Ch                 ; text on
        int     18h
        mov     ah, 42h                 ; 400 lines, page 0
        mov     ch, 0C0h
        int     18h
        xor     al, al
        out     0A4h, al
        out     0A6h, al
        mov     ah, 40h                 ; graphics on
        int     18h

        COLOUR_PICTURE

        push    es
        mov     ax, 0A000h              ; row 12 and 13: 160 cells, the attribute of cell i 37i + 1
        mov     es, ax
        mov     di, 12 * 80 * 2
        xor     bx, bx
.cell:  mov     ax, bx
        xor     dx, dx
        mov     cx, 26
        div     cx
        add     dl, 'A'
        mov     [es:di], dx
        imul    ax, bx, 37
        inc     ax
        mov     [es:di + 2000h], al
        add     di, 2
        inc     bx
        cmp     bx, 160
        jne     .cell
        pop     es

        mov     si, 81h             ; each letter of the argument in turn
.next:  lodsb
        cmp     al, 0Dh
        je      .shown
        cmp     al, 'T'
        jne     .not_t
        mov     ah, 41h                 ; graphics off
        int     18h
        jmp     .next
.not_t: cmp     al, 'G'
        jne     .not_g
        mov     ah, 0Dh                 ; text off
        int     18h
        jmp     .next
.not_g: cmp     al, '2'
        jne     .not_2
        mov     al, 09h
        out     68h, al
        jmp     .next
.not_2: cmp     al, 'D'
        jne     .not_d
        xor     al, al                  ; 8 colours, in a palette of our own
        out     6Ah, al
        mov     al, 62h
        out     0A8h, al
        mov     al, 17h
        out     0AAh, al
        mov     al, 35h
        out     0ACh, al
        mov     al, 40h
        out     0AEh, al
        jmp     .next
.not_d: cmp     al, 'M'
        jne     .not_m
        mov     al, 03h
        out     68h, al
        jmp     .next
.not_m: cmp     al, '4'
        jne     .not_4
        mov     al, 05h
        out     68h, al
        jmp     .next
.not_4: cmp     al, 'O'
        jne     .next
        mov     al, 0Eh
        out     68h, al
        jmp     .next
.shown:
        mov     byte [si - 1], '$'
        PRINT   shown
        mov     ah, 09h
        mov     dx, 82h
        int     21h
        PRINT   crlf
        EXIT

shown:          db      "SHOWN $"
crlf:           db      13, 10, "$"
