; A vertically scrolling shooting game in 400 lines and 16 colours, as such games drive the screen. Both pages
; hold a pattern of 80-byte bands: the band of plane offset o has colour (3 (o / 80) + 8 page) mod 16, and the
; analog palette gives colour i green i, red 15 - i, blue 5i mod 16. At vertical sync n (INT 0Ah) the game
; shows page n mod 2, draws on the other, and sets display area 0, the playfield, from word -40n mod 4000h
; for 368 lines (a line further down the plane each frame, wrapping round it; from sync 150 on it stands
; still) and area 1, the status panel, from word 14720 (line 368) for 32 lines, both with the image bit.
; Syncs 100-139 are in the 200-line mode: each VRAM line twice, the second dark. Sync n mod 16 = 8 turns
; colour 0 white, the next one back. The score in text VRAM, row 24 from column 70, is n in three digits,
; after "SCORE" at column 64, and the same in row 25: the text GDC's area starts at row n mod 2.
; Between syncs the main loop waits for the retrace to end, then on the page to be shown at sync m = n + 1
; puts back the pattern under the sprite that it drew there for sync m - 2 and draws the sprite for m: 16
; words of colour 15 at byte column 36 + 2 (m mod 8), VRAM lines 100-115 of the playfield. It reads the
; sprite and its right-hand neighbour back through the GRCG's compare with the sprite's colour.
; With the word at 8 set, the handler first spends that many turns of LOOP, as one that first plays the music
; does, and writes its settings after the retrace; the main loop then reads no GDC status.
; Results: word 0 the last sync n, 2 compares that read wrong, 4 syncs after which the retrace bit read clear,
; 6 sprites drawn.

%include "guest.inc"

FRAMES          equ     160
PANEL_WORD      equ     368 * 40
SPRITE_ROW      equ     100
SPRITE_COLUMN   equ     36
LINES200_FROM   equ     100
LINES200_TO     equ     140
STILL_FROM      equ     150
SPRITE_COLOUR   equ     15

        mov     ah, 12h                 ; no cursor
        int     18h
        mov     ah, 42h                 ; 640x400, page 0
        mov     ch, 0C0h
        int     18h
        mov     ah, 40h                 ; graphics on
        int     18h
        OUTB    6Ah, 01h                ; 16 colours
        OUTB    68h, 08h                ; 400 lines
        xor     al, al
        call    line_repeat

        xor     bx, bx
.palette:
        mov     al, bl
        out     0A8h, al
        out     0AAh, al                ; green i
        mov     al, 15
        sub     al, bl
        out     0ACh, al                ; red 15 - i
        mov     al, bl
        mov     ah, 5
        mul     ah
        and     al, 15
        out     0AEh, al                ; blue 5i mod 16
        inc     bx
        cmp     bx, 16
        jb      .palette

        ; the text: blank, "SCORE" and the score of sync 0
        push    0A000h
        pop     es
        xor     di, di
        mov     ax, 0020h
        mov     cx, 80 * 25
        rep stosw
        mov     di, 2000h
        mov     ax, 00E1h
        mov     cx, 80 * 25
        rep stosw
        mov     si, score_text
        mov     di, 2 * (24 * 80 + 64)
        call    show_text
        mov     si, score_text
        mov     di, 2 * (25 * 80 + 64)
        call    show_text
        xor     ax, ax
        call    show_score

        ; the pattern on both pages, through the GRCG
        push    0A800h
        pop     es
        xor     bp, bp
.page:  mov     ax, bp
        out     0A6h, al
        xor     di, di
.band:  mov     ax, di
        call    band_colour
        call    set_tiles
        mov     cx, 40
        mov     ax, 8000h               ; the last band is cut short by the end of the plane
        sub     ax, di
        shr     ax, 1
        cmp     ax, cx
        jae     .full
        mov     cx, ax
.full:  rep stosw
        cmp     di, 8000h
        jb      .band
        inc     bp
        cmp     bp, 2
        jb      .page
        OUTB    7Ch, 00h
        OUTB    0A6h, 1

        xor     bx, bx
        call    set_areas
        SET_VECTOR 0Ah, on_vsync
        OUTB    02h, 0FBh               ; only the vertical sync
        out     64h, al
        sti

main:   mov     ax, [results]
.wait:  hlt
        cmp     ax, [results]
        je      .wait
        cmp     word [results + 8], 0   ; a late handler: the retrace has gone
        jne     .draw
        in      al, 0A0h                ; the sync came at the start of the retrace
        test    al, 20h
        jnz     .in_retrace
        inc     word [results + 4]
.in_retrace:
        in      al, 0A0h
        test    al, 20h
        jnz     .in_retrace
.draw:  mov     bx, [results]
        cmp     bx, FRAMES
        jae     .done
        inc     bx
        call    draw_sprite
        jmp     main
.done:  DONE

; The handler: the settings of sync n = the last + 1, once for each of FRAMES syncs.
on_vsync:
        pusha
        push    es
        mov     bx, [results]
        cmp     bx, FRAMES
        jae     .end
        mov     cx, [results + 8]
        jcxz    .at_once
.busy:  loop    .busy
.at_once:
        inc     bx
        mov     al, bl
        and     al, 1
        out     0A4h, al
        xor     al, 1
        out     0A6h, al
        cmp     bx, LINES200_FROM
        jne     .not_from
        OUTB    68h, 09h
        mov     al, 1
        call    line_repeat
.not_from:
        cmp     bx, LINES200_TO
        jne     .not_to
        OUTB    68h, 08h
        xor     al, al
        call    line_repeat
.not_to:
        call    set_areas
        call    text_area
        mov     ax, bx
        and     ax, 15
        cmp     ax, 8
        jne     .no_flash
        mov     ax, 0F0Fh
        mov     cl, 15
        call    colour_0
.no_flash:
        cmp     ax, 9
        jne     .no_return
        xor     ax, ax                  ; green 0, blue 0
        mov     cl, 15                  ; red 15
        call    colour_0
.no_return:
        mov     ax, bx
        call    show_score
        mov     [results], bx
.end:   out     64h, al
        OUTB    00h, 20h
        pop     es
        popa
        iret

; "SCORE" at ES:DI from SI.
show_text:
        mov     cx, 5
.letter:
        lodsb
        xor     ah, ah
        stosw
        loop    .letter
        ret

; The text GDC's display area 0 of sync BX: from row BX mod 2, 400 lines. The parameters are left queued,
; as the text GDC's parameter port leaves them.
text_area:
        OUTB    62h, 70h
        mov     ax, bx
        and     ax, 1
        mov     cx, 80
        mul     cx
        out     60h, al
        mov     al, ah
        out     60h, al
        OUTB    60h, (400 << 4) & 0F0h
        OUTB    60h, 400 >> 4
        ret

; Colour 0 as AH green, AL blue, CL red.
colour_0:
        push    ax
        xor     al, al
        out     0A8h, al
        mov     al, ah
        out     0AAh, al
        mov     al, cl
        out     0ACh, al
        pop     ax
        out     0AEh, al
        ret

; The score AX (below 1000) in text VRAM, rows 24 and 25.
show_score:
        push    es
        push    0A000h
        pop     es
        push    ax
        mov     di, 2 * (25 * 80 + 72)
        call    .number
        pop     ax
        mov     di, 2 * (24 * 80 + 72)
        call    .number
        pop     es
        ret
.number:
        mov     cx, 3
        mov     si, 10
.digit: xor     dx, dx
        div     si
        add     dl, '0'
        mov     [es:di], dl
        mov     byte [es:di + 1], 0
        sub     di, 2
        loop    .digit
        ret

; The graphic GDC's line repetition: AL lines more for each VRAM line.
line_repeat:
        push    ax
        OUTB    0A2h, 4Bh
        pop     ax
        out     0A0h, al
        ret

; The playfield's start word for sync BX, in AX: from sync STILL_FROM on, the scroll stands.
playfield_start:
        mov     ax, bx
        cmp     ax, STILL_FROM
        jb      .moving
        mov     ax, STILL_FROM
.moving:
        mov     dx, 40
        mul     dx
        neg     ax
        and     ax, 3FFFh
        ret

; The two display areas of sync BX.
set_areas:
        call    playfield_start
        mov     cx, ax
        OUTB    0A2h, 70h
        mov     al, cl
        out     0A0h, al
        mov     al, ch
        out     0A0h, al
        OUTB    0A0h, (368 << 4) & 0F0h
        OUTB    0A0h, 40h | 368 >> 4
        OUTB    0A0h, PANEL_WORD & 0FFh
        OUTB    0A0h, PANEL_WORD >> 8
        OUTB    0A0h, (32 << 4) & 0F0h
        OUTB    0A0h, 40h | 32 >> 4
        ret

; The colour of the band of plane offset AX on the page of port A6h as BP has it, in AL.
band_colour:
        push    dx
        push    cx
        xor     dx, dx
        mov     cx, 80
        div     cx
        mov     cx, 3
        mul     cx
        mov     cx, bp
        shl     cx, 3
        add     ax, cx
        and     al, 15
        pop     cx
        pop     dx
        ret

; The GRCG on, all planes, its tiles colour AL.
set_tiles:
        push    ax
        push    cx
        mov     ah, al
        OUTB    7Ch, 80h
        mov     cx, 4
.tile:  shr     ah, 1
        sbb     al, al
        out     7Eh, al
        loop    .tile
        pop     cx
        pop     ax
        ret

; The sprite's row CX of sync BX: its plane offset, in DI.
sprite_offset:
        push    ax
        push    dx
        call    playfield_start
        shl     ax, 1
        mov     di, ax
        mov     ax, SPRITE_ROW
        add     ax, cx
        mov     dx, 80
        mul     dx
        add     ax, SPRITE_COLUMN
        add     di, ax
        mov     ax, bx
        and     ax, 7
        shl     ax, 1
        add     di, ax
        and     di, 7FFFh
        pop     dx
        pop     ax
        ret

; The sprite of sync BX on page BX mod 2, in place of the one of sync BX - 2.
draw_sprite:
        push    0A800h
        pop     es
        mov     bp, bx
        and     bp, 1
        mov     ax, bp
        out     0A6h, al
        cmp     bx, 4
        jb      .draw
        sub     bx, 2
        xor     cx, cx
.erase: call    sprite_offset
        mov     ax, di
        call    band_colour
        call    set_tiles
        mov     [es:di], ax
        inc     cx
        cmp     cx, 16
        jb      .erase
        add     bx, 2
.draw:  mov     al, SPRITE_COLOUR
        call    set_tiles
        xor     cx, cx
.row:   call    sprite_offset
        mov     [es:di], ax
        inc     cx
        cmp     cx, 16
        jb      .row
        inc     word [results + 6]
        ; the compare: the sprite's first row all of its colour, its neighbour as the band there is
        xor     cx, cx
        call    sprite_offset
        mov     ax, [es:di]
        cmp     ax, 0FFFFh
        je      .sprite_read
        inc     word [results + 2]
.sprite_read:
        add     di, 2
        and     di, 7FFFh
        mov     al, [es:di]
        mov     dl, al
        mov     ax, di
        call    band_colour
        cmp     al, SPRITE_COLOUR
        mov     al, 0
        jne     .other_colour
        mov     al, 0FFh
.other_colour:
        cmp     al, dl
        je      .neighbour_read
        inc     word [results + 2]
.neighbour_read:
        OUTB    7Ch, 00h
        ret

score_text:     db      "SCORE"
