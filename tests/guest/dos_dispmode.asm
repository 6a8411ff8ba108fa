; Under DOS: the display's rarer modes, each set once through INT 18h and once through the ports, as programs
; do, one picture for each key pressed. Text VRAM cell c (0-1999) holds the code '!' + c mod 89 in colour
; c mod 7 + 1, shown unless c mod 17 is 0, with a vertical line (or block graphics) where c mod 5 is 0, reversed
; where c mod 11 is 0 and underlined where c mod 13 is 0; row 22 holds kanji instead, plain, its left halves
; in the even cells: low byte 10h + column / 2 mod 32, high byte 21h + column / 2, the right half the same code
; with bit 7 of the low byte set. Plane p of page g holds at offset o the byte step(g, p) x o mod 256, the steps
; 3, 5, 7, 11 on page 0 and 13, 17, 19, 23 on page 1 for the planes B, R, G and E.
; The pictures, after the baseline (80 columns, 25 rows, 400-line graphics of page 0, the cursor off):
;    1, 2  40 columns                      (AH=0Ah AL=02h; port 68h 05h)
;    3, 4  20 rows                         (AH=0Ah AL=01h; CRTC 1Eh 11h 10h and CSRFORM 13h 00h 9Bh)
;    5, 6  block graphics                  (AH=0Ah AL=04h; port 68h 01h)
;    7, 8  monochrome graphics             (AH=42h CH=E0h; port 68h 03h)
;    9, 10 200-line graphics, first half   (AH=42h CH=80h; port 68h 09h and the graphic CSRFORM 01h)
;   11, 12 text off                        (AH=0Dh; STOP on port 62h)
;   13, 14 graphics off                    (AH=41h; STOP on port A2h)
;   15, 16 page 1 shown                    (AH=42h CH=D0h; port A4h 1)
;   17, 18 dot access to the CG            (AH=0Ah AL=08h; port 68h 0Bh)
;   19, 20 monochrome in 40 columns          (AH=0Ah AL=02h and AH=42h CH=E0h; port 68h 05h and 03h)
;   21, 22 monochrome, 200 lines, second half (AH=42h CH=60h; port 68h 03h and 09h, the graphic CSRFORM 01h
;          and display area 0 from word 8000)
;   23, 24 monochrome in 20 rows             (AH=0Ah AL=01h and AH=42h CH=E0h; the row shape and 68h 03h)
;   25     odd lines hidden, each VRAM line once (port 68h 09h)
;   26     each VRAM line twice, none hidden (port 68h 08h, the graphic CSRFORM 01h)
;   27     16 colours, the ramp of PALETTE_RAMP
;   28     8 colours, digital registers 12h 34h 56h 70h (0-3)
;   29     16 colours again: the ramp kept
;   30     8 colours again: the registers kept
; After the picture of each port step the program writes into text VRAM and both graphics pages (`scribble`)
; and waits for one key more, so that the same mode shows the new contents. Each pair is put back before the
; next begins; after the last the screen is given back to DOS.

%include "dos.inc"

CELLS   equ     2000
KANJI_ROW equ   22

; TEXT_MODE mode: INT 18h AH=0Ah with the mode in AL. Changes AX.
%macro TEXT_MODE 1
        mov     ax, 0A00h | (%1)
        int     18h
%endmacro

; GRAPHICS_MODE mode: INT 18h AH=42h with the mode in CH. Changes AH and CH.
%macro GRAPHICS_MODE 1
        mov     ah, 42h
        mov     ch, %1
        int     18h
%endmacro

        mov     ah, 12h                 ; cursor off
        int     18h
        call    fill_text
        mov     al, 01h                 ; plane E at E0000h for the fill
        out     6Ah, al
        mov     si, steps0
        call    fill_page
        mov     al, 1
        out     0A6h, al
        mov     si, steps1
        call    fill_page
        xor     al, al
        out     0A6h, al
        out     6Ah, al                 ; 8 colours
        GRAPHICS_MODE 0C0h              ; 640x400, page 0
        mov     ah, 40h
        int     18h
        mov     ah, 0Ch
        int     18h
        call    wait_key                ; 0: the baseline

        TEXT_MODE 02h                   ; 1: 40 columns
        call    wait_key
        TEXT_MODE 00h
        mov     al, 05h                 ; 2
        out     68h, al
        call    scribble_step
        mov     al, 04h
        out     68h, al

        TEXT_MODE 01h                   ; 3: 20 rows
        call    wait_key
        TEXT_MODE 00h
        mov     si, rows20              ; 4
        call    text_shape
        call    scribble_step
        mov     si, rows25
        call    text_shape

        TEXT_MODE 04h                   ; 5: block graphics
        call    wait_key
        TEXT_MODE 00h
        mov     al, 01h                 ; 6
        out     68h, al
        call    scribble_step
        mov     al, 00h
        out     68h, al

        GRAPHICS_MODE 0E0h              ; 7: monochrome
        call    wait_key
        GRAPHICS_MODE 0C0h
        mov     al, 03h                 ; 8
        out     68h, al
        call    scribble_step
        mov     al, 02h
        out     68h, al

        GRAPHICS_MODE 80h               ; 9: 200 lines
        call    wait_key
        GRAPHICS_MODE 0C0h
        mov     al, 09h                 ; 10
        out     68h, al
        mov     al, 01h
        call    graphic_zoom
        call    scribble_step
        mov     al, 08h
        out     68h, al
        mov     al, 00h
        call    graphic_zoom

        mov     ah, 0Dh                 ; 11: text off
        int     18h
        call    wait_key
        mov     ah, 0Ch
        int     18h
        call    text_ready              ; 12
        mov     al, 0Ch
        out     62h, al
        call    scribble_step
        call    text_ready
        mov     al, 0Dh
        out     62h, al

        mov     ah, 41h                 ; 13: graphics off
        int     18h
        call    wait_key
        mov     ah, 40h
        int     18h
        call    graphic_ready           ; 14
        mov     al, 0Ch
        out     0A2h, al
        call    scribble_step
        call    graphic_ready
        mov     al, 0Dh
        out     0A2h, al

        GRAPHICS_MODE 0D0h              ; 15: page 1
        call    wait_key
        GRAPHICS_MODE 0C0h
        mov     al, 1                   ; 16
        out     0A4h, al
        call    scribble_step
        xor     al, al
        out     0A4h, al

        TEXT_MODE 08h                   ; 17: dot access
        call    wait_key
        TEXT_MODE 00h
        mov     al, 0Bh                 ; 18
        out     68h, al
        call    scribble_step
        mov     al, 0Ah
        out     68h, al

        TEXT_MODE 02h                   ; 19: monochrome in 40 columns
        GRAPHICS_MODE 0E0h
        call    wait_key
        TEXT_MODE 00h
        GRAPHICS_MODE 0C0h
        mov     al, 05h                 ; 20
        out     68h, al
        mov     al, 03h
        out     68h, al
        call    scribble_step
        mov     al, 04h
        out     68h, al
        mov     al, 02h
        out     68h, al

        GRAPHICS_MODE 60h               ; 21: monochrome, 200 lines, second half
        call    wait_key
        GRAPHICS_MODE 0C0h
        mov     al, 03h                 ; 22
        out     68h, al
        mov     al, 09h
        out     68h, al
        mov     al, 01h
        call    graphic_zoom
        mov     al, 70h
        out     0A2h, al
        mov     si, second_half
        mov     cx, 4
.area:  lodsb
        out     0A0h, al
        loop    .area
        call    scribble_step
        mov     al, 02h
        out     68h, al
        mov     al, 08h
        out     68h, al
        mov     al, 00h
        call    graphic_zoom
        GRAPHICS_MODE 0C0h

        TEXT_MODE 01h                   ; 23: monochrome in 20 rows
        GRAPHICS_MODE 0E0h
        call    wait_key
        TEXT_MODE 00h
        GRAPHICS_MODE 0C0h
        mov     si, rows20              ; 24
        call    text_shape
        mov     al, 03h
        out     68h, al
        call    scribble_step
        mov     si, rows25
        call    text_shape
        mov     al, 02h
        out     68h, al

        mov     al, 09h                 ; 25: odd lines hidden, none repeated
        out     68h, al
        call    wait_key
        mov     al, 08h                 ; 26: each line twice, none hidden
        out     68h, al
        mov     al, 01h
        call    graphic_zoom
        call    wait_key
        mov     al, 00h
        call    graphic_zoom

        mov     al, 01h                 ; 27: 16 colours, the ramp
        out     6Ah, al
        PALETTE_RAMP
        call    wait_key
        xor     al, al                  ; 28: 8 colours, registers of our own
        out     6Ah, al
        mov     al, 12h
        out     0AEh, al
        mov     al, 34h
        out     0AAh, al
        mov     al, 56h
        out     0ACh, al
        mov     al, 70h
        out     0A8h, al
        call    wait_key
        mov     al, 01h                 ; 29
        out     6Ah, al
        call    wait_key
        xor     al, al                  ; 30
        out     6Ah, al
        call    wait_key

        mov     al, 04h                 ; the BIOS's digital and analog palettes back
        out     0AEh, al
        mov     al, 15h
        out     0AAh, al
        mov     al, 26h
        out     0ACh, al
        mov     al, 37h
        out     0A8h, al
        mov     al, 01h
        out     6Ah, al
        call    palette_back
        TEXT_MODE 00h
        GRAPHICS_MODE 0C0h
        SCREEN_BACK
        mov     ah, 16h                 ; spaces, for DOS's prompt
        mov     dx, 0E120h
        int     18h
        mov     ah, 11h                 ; cursor on
        int     18h
        PRINT   done
        EXIT

wait_key:
        mov     ah, 00h
        int     18h
        ret

; The picture of a port step, then the same after `scribble`.
scribble_step:
        call    wait_key
        call    scribble
        jmp     wait_key

; Writes as a program goes on doing in the mode it set, differently each time: the cells of rows 3-5 get new
; codes and attributes, and the planes B, R and G of both pages new bytes on lines 100-109 and 300-309.
scribble:
        push    es
        inc     byte [round]
        mov     ax, 0A000h
        mov     es, ax
        mov     di, 3 * 80 * 2
        mov     bl, [round]
.cell:  mov     al, bl
        and     al, 3Fh
        add     al, '0'
        xor     ah, ah
        mov     [es:di], ax
        mov     al, bl
        and     al, 0E4h                ; a colour, reversed or not
        or      al, 21h
        mov     [es:di + 2000h], al
        add     bl, 7
        add     di, 2
        cmp     di, 6 * 80 * 2
        jb      .cell
        xor     al, al
.page:  out     0A6h, al
        push    ax
        mov     si, planes
.plane: mov     es, [si]
        mov     di, 100 * 80
        call    .lines
        mov     di, 300 * 80
        call    .lines
        add     si, 2
        cmp     si, planes + 6
        jb      .plane
        pop     ax
        inc     al
        cmp     al, 2
        jb      .page
        xor     al, al
        out     0A6h, al
        pop     es
        ret
.lines: mov     cx, 10 * 80
        mov     al, [round]
        mov     ah, 29
        mul     ah
.byte:  stosb
        add     al, 37
        xor     al, [round]
        loop    .byte
        ret
round:  db      0

text_ready:
        in      al, 60h
        test    al, 04h
        jz      text_ready
        ret

; The graphic GDC's lines per row, less one, from AL.
graphic_zoom:
        mov     ah, al
        call    graphic_ready
        mov     al, 4Bh
        out     0A2h, al
        mov     al, ah
        out     0A0h, al
        ret

graphic_ready:
        in      al, 0A0h
        test    al, 04h
        jz      graphic_ready
        ret

; The row shape at SI: PL, BL, CL for the CRT controller, then the text GDC's three CSRFORM bytes.
text_shape:
        lodsb
        out     70h, al
        lodsb
        out     72h, al
        lodsb
        out     74h, al
        call    text_ready
        mov     al, 4Bh
        out     62h, al
        mov     cx, 3
.form:  lodsb
        out     60h, al
        loop    .form
        call    text_ready
        ret

fill_text:
        push    es
        mov     ax, 0A000h
        mov     es, ax
        xor     di, di
        xor     bx, bx                  ; the cell
.cell:  mov     ax, bx
        xor     dx, dx
        mov     cx, 80
        div     cx                      ; AX the row, DX the column
        cmp     ax, KANJI_ROW
        je      .kanji
        mov     ax, bx
        xor     dx, dx
        mov     cx, 89
        div     cx
        mov     ax, dx
        add     ax, '!'
        mov     [es:di], ax
        mov     ax, bx
        call    text_colour
        mov     cl, al                  ; the attribute
        mov     ax, bx
        xor     dx, dx
        push    bx
        mov     bx, 17
        div     bx
        test    dx, dx
        jz      .secret
        or      cl, 01h
.secret:
        pop     bx
        push    bx
        mov     ax, bx
        xor     dx, dx
        mov     bx, 5
        div     bx
        test    dx, dx
        jnz     .no_line
        or      cl, 10h
.no_line:
        pop     bx
        push    bx
        mov     ax, bx
        xor     dx, dx
        mov     bx, 11
        div     bx
        test    dx, dx
        jnz     .no_reverse
        or      cl, 04h
.no_reverse:
        pop     bx
        push    bx
        mov     ax, bx
        xor     dx, dx
        mov     bx, 13
        div     bx
        test    dx, dx
        jnz     .no_underline
        or      cl, 08h
.no_underline:
        pop     bx
        mov     [es:di + 2000h], cl
        jmp     .next
.kanji: mov     ax, dx                  ; the column
        shr     ax, 1
        mov     ah, al
        add     ah, 21h
        and     al, 1Fh
        add     al, 10h
        test    dl, 1
        jz      .left
        or      al, 80h
.left:  mov     [es:di], ax
        mov     ax, bx
        call    text_colour
        or      al, 01h
        mov     [es:di + 2000h], al
.next:  add     di, 2
        inc     bx
        cmp     bx, CELLS
        jb      .cell
        pop     es
        ret

        TEXT_COLOUR_ROUTINE

; The four planes of the access page, each from its step in the four bytes at SI.
fill_page:
        push    es
        mov     bx, planes
.plane: mov     es, [bx]
        lodsb
        mov     ah, al                  ; the step
        xor     al, al
        xor     di, di
        mov     cx, 8000h
.byte:  stosb
        add     al, ah
        loop    .byte
        add     bx, 2
        cmp     bx, planes + 8
        jb      .plane
        pop     es
        ret

        PALETTE_BACK_ROUTINE

planes: dw      0A800h, 0B000h, 0B800h, 0E000h
steps0: db      3, 5, 7, 11
steps1: db      13, 17, 19, 23
rows20: db      1Eh, 11h, 10h, 13h, 00h, 9Bh
second_half: db  40h, 1Fh, 00h, 40h     ; area 0 from word 8000, 1024 lines
rows25: db      00h, 0Fh, 10h, 0Fh, 00h, 7Bh
done:   db      "DISPMODE DONE", 13, 10, "$"
