; One picture of boxes drawn in every way that the machine offers, one way at each key: each box gives the
; dots from (x0, y0) to (x1, y1) its colour where its 8x8 pattern has a dot (the pattern's last row on the
; box's last line, and its bit 7 on the box's first column, repeating up and to the right; most patterns are
; solid, some are glyphs), the boxes in the order of the table `boxes`. Some start and end at odd dots, one
; is one dot wide, one straddles two words, two reach the right and the left edges, and the last two run
; into the lines below the screen and to the last byte of the plane. Before each way the program waits for
; a key and prints " DONE n" when it has drawn. The ways, with the page they draw on (page 0 stays on show,
; 16 colours, the text off):
;   0  plain bytes, each plane at A800h, B000h, B800h and E000h ORed or ANDed by the CPU   page 0
;   1  plain words, the same                                                             page 1
;   2  the GRCG: read-modify-write bytes at the edges, REP STOSB between (tile writes     page 0
;      for a solid box)
;   3  the GRCG: read-modify-write words, REP STOSW of the pattern between                page 1
;   4  the EGC: the foreground colour where the CPU's byte has a dot (raster operation)   page 0
;   5  the EGC: the same by words                                                         page 0
;   6  the EGC: REP STOSW of the pattern from right to left, the shifter's bit address   page 0
;      and length masking the ends
;   7  the graphic GDC's area fill (GCHRD), plane by plane in SET and CLEAR mode         page 0
;   8  the graphic GDC's area fill through the GRCG's read-modify-write, once a box      page 1
;   9  the BIOS's lines (INT 18h AH=47h), a line a row, planes B, R and G at once; plane page 0
;      E by the GDC as in 7
;  10  the BIOS's graphic character (INT 18h AH=49h) as an area fill; plane E the same   page 0
;  11  as 3, the access page switched to page 0 for a compare read before each line and page 1
;      back
;  12  the GRCG's read-modify-write bytes twice, planes G and E left out, then B and R   page 0
;  13  the graphic GDC's area fill through the EGC, as in 4                              page 0
;  14  no boxes: the whole of page 1 copied to page 0 through the EGC, word by word, the page 0
;      access page switched between each read of page 1 and the write to page 0
;  15  each line of each plane by REP MOVSW into the program's memory, changed there    page 1
;      and back by REP MOVSW
; After ways 0 and 3 it also reads every word of the page through the GRCG's compare, with the tiles of a
; colour and the planes left out that the offset chooses, and through the EGC, a plane chosen by the
; register or by the bank; compares each with what the planes' own words give, and prints "CMP" and the
; number that differ before " DONE n". Then at a key it shows page 1, prints "SHOWN" and waits for another;
; then the screen as DOS has it.

%include "dos.inc"

LINE    equ     80
WAYS    equ     16
COPY    equ     14                      ; the way that copies a page

        jmp     start

%macro COMMAND 1
        mov     al, %1
        out     0A2h, al
%endmacro

%macro PARAM 1
        mov     al, %1
        out     0A0h, al
%endmacro

; FROM_FIRST_LINE: y on the box's first line. Changes AX.
%macro FROM_FIRST_LINE 0
        mov     ax, [y0]
        mov     [y], ax
%endmacro

; NEXT_LINE label: y on the next line, and back to label while that is in the box. Changes AX.
%macro NEXT_LINE 1
        inc     word [y]
        mov     ax, [y]
        cmp     ax, [y1]
        jbe     %1
%endmacro

start:  cld
        GRAPHICS_16
        xor     al, al
        out     0A4h, al
        PALETTE_RAMP
        call    ready
        COMMAND 46h                     ; no zoom
        PARAM   0

        xor     bp, bp                  ; the way
.way:   mov     ah, 08h                 ; a key
        int     21h
        mov     al, [pages + bp]
        out     0A6h, al
        mov     bx, bp
        shl     bx, 1
        mov     ax, [ways + bx]
        mov     [way_routine], ax
        cmp     bp, COPY
        jne     .boxes
        call    copy_page
        jmp     .drawn
.boxes: mov     si, boxes
.box:   cmp     word [si], 0FFFFh
        je      .drawn
        lodsw
        mov     [x0], ax
        lodsw
        mov     [y0], ax
        lodsw
        mov     [x1], ax
        lodsw
        mov     [y1], ax
        lodsw
        mov     [colour], al
        lodsw
        mov     [pattern_at], ax
        push    si
        push    bp
        call    prepare
        call    [way_routine]
        pop     bp
        pop     si
        jmp     .box
.drawn: call    egc_off
        mov     byte [compared], 0
        cmp     bp, 0
        je      .compare
        cmp     bp, 3
        jne     .print
.compare:
        call    compare_page
        mov     byte [compared], 1
.print: cmp     byte [compared], 0
        je      .done
        PRINT   cmp
        mov     ax, [differ]
        call    print_number
.done:  PRINT   done
        mov     ax, bp
        call    print_number
.ended: xor     al, al
        out     0A6h, al
        PRINT   crlf
        inc     bp
        cmp     bp, WAYS
        jb      .way

        mov     ah, 08h
        int     21h
        mov     al, 1
        out     0A4h, al
        PRINT   shown
        mov     ah, 08h
        int     21h
        SCREEN_BACK
        EXIT

; The box's byte and word columns and the masks of its ends, in the order of the dots (bit 7 the first).
prepare:
        mov     ax, [x0]
        mov     cx, ax
        shr     ax, 3
        mov     [lb], ax
        shr     ax, 1
        mov     [lw], ax
        mov     ax, [x1]
        shr     ax, 3
        mov     [rb], ax
        shr     ax, 1
        mov     [rw], ax
        and     cl, 7
        mov     al, 0FFh
        shr     al, cl
        mov     [lmask], al
        mov     cx, [x0]
        and     cl, 15
        mov     ax, 0FFFFh
        shr     ax, cl
        mov     [lmask16], ax
        mov     cx, [x1]
        and     cl, 7
        neg     cl
        add     cl, 7
        mov     al, 0FFh
        shl     al, cl
        mov     [rmask], al
        mov     cx, [x1]
        and     cl, 15
        neg     cl
        add     cl, 15
        mov     ax, 0FFFFh
        shl     ax, cl
        mov     [rmask16], ax
        ret

; AL = the box's pattern byte of line y, unshifted.
row_byte:
        push    bx
        mov     bx, [y1]
        sub     bx, [y]
        and     bx, 7
        neg     bx
        add     bx, 7
        add     bx, [pattern_at]
        mov     al, [bx]
        pop     bx
        ret

; AL and AH = the box's pattern byte of line y, in the order of the dots of a byte.
row_pattern:
        push    cx
        call    row_byte
        mov     cx, [x0]
        and     cl, 7
        ror     al, cl
        mov     ah, al
        pop     cx
        ret

; AL = the mask of byte column BX on line y: its dots of the box and of the pattern.
byte_mask:
        call    row_pattern
        cmp     bx, [lb]
        jne     .r
        and     al, [lmask]
.r:     cmp     bx, [rb]
        jne     .x
        and     al, [rmask]
.x:     ret

; AX = the mask of word column BX on line y, in memory order (the low byte the left one).
word_mask:
        call    row_pattern
        cmp     bx, [lw]
        jne     .r
        and     ax, [lmask16]
.r:     cmp     bx, [rw]
        jne     .x
        and     ax, [rmask16]
.x:     xchg    al, ah
        ret

; DI = the offset of line y's start.
line_start:
        imul    di, [y], LINE
        ret

; Line y of the box at ES, byte by byte, each byte its mask: for the writes that the GRCG or the EGC colours.
; Changes AX, BX and DI.
masked_bytes:
        mov     bx, [lb]
.byte:  call    line_start
        add     di, bx
        call    byte_mask
        mov     [es:di], al
        inc     bx
        cmp     bx, [rb]
        jbe     .byte
        ret

; Line y of the box at ES through the GRCG by words: the words at its ends by their masks, REP STOSW of the
; pattern between. Changes AX, BX, CX and DI.
grcg_word_line:
        mov     bx, [lw]
        call    line_start
        add     di, bx
        add     di, bx
        call    word_mask
        stosw
        mov     cx, [rw]
        sub     cx, [lw]
        jz      .done
        dec     cx
        call    row_pattern
        rep     stosw
        mov     bx, [rw]
        call    word_mask
        stosw
.done:  ret

; --- 0: plain bytes
plain_bytes:
        FROM_FIRST_LINE
.line:  xor     bp, bp                  ; plane
.plane: mov     bx, bp
        shl     bx, 1
        mov     es, [planes + bx]
        mov     bx, [lb]
.byte:  call    line_start
        add     di, bx
        call    byte_mask
        mov     cx, bp
        mov     ah, [colour]
        shr     ah, cl
        test    ah, 1
        jz      .clear
        or      [es:di], al
        jmp     .next
.clear: not     al
        and     [es:di], al
.next:  inc     bx
        cmp     bx, [rb]
        jbe     .byte
        inc     bp
        cmp     bp, 4
        jb      .plane
        NEXT_LINE .line
        ret

; --- 1: plain words
plain_words:
        FROM_FIRST_LINE
.line:  xor     bp, bp
.plane: mov     bx, bp
        shl     bx, 1
        mov     es, [planes + bx]
        mov     bx, [lw]
.word:  call    line_start
        add     di, bx
        add     di, bx
        call    word_mask
        mov     cx, bp
        mov     dl, [colour]
        shr     dl, cl
        test    dl, 1
        jz      .clear
        or      [es:di], ax
        jmp     .next
.clear: not     ax
        and     [es:di], ax
.next:  inc     bx
        cmp     bx, [rw]
        jbe     .word
        inc     bp
        cmp     bp, 4
        jb      .plane
        NEXT_LINE .line
        ret

; --- 12: the GRCG's read-modify-write with planes left out, in two passes
grcg_halves:
        mov     ax, 0B800h
        mov     es, ax
        mov     al, 0CCh
.pass:  push    ax
        call    grcg_colour
        FROM_FIRST_LINE
.line:  call    masked_bytes
        NEXT_LINE .line
        pop     ax
        cmp     al, 0C3h
        je      .done
        mov     al, 0C3h
        jmp     .pass
.done:  ret

; --- 13: the GDC through the EGC
gdc_egc:
        call    egc_colour
        mov     ax, 0103h
        jmp     gdc_fill

; --- 15: lines copied out, changed and copied back
copied_lines:
        FROM_FIRST_LINE
.line:  xor     bp, bp
.plane: mov     bx, bp
        shl     bx, 1
        mov     ax, [planes + bx]
        push    ds
        push    es
        call    line_start              ; out
        mov     si, di
        mov     ds, ax
        mov     ax, cs
        mov     es, ax
        mov     di, line_buffer
        mov     cx, LINE / 2
        rep     movsw
        pop     es
        pop     ds
        mov     cx, bp                  ; changed
        mov     dl, [colour]
        shr     dl, cl
        mov     bx, [lb]
.byte:  call    byte_mask
        test    dl, 1
        jz      .clear
        or      [line_buffer + bx], al
        jmp     .next
.clear: not     al
        and     [line_buffer + bx], al
.next:  inc     bx
        cmp     bx, [rb]
        jbe     .byte
        mov     bx, bp                  ; back
        shl     bx, 1
        mov     es, [planes + bx]
        call    line_start
        mov     si, line_buffer
        mov     cx, LINE / 2
        cmp     word [y], 409           ; the plane ends in the middle of its last line
        jne     .back
        mov     cx, (8000h - 409 * LINE) / 2
.back:  rep     movsw
        inc     bp
        cmp     bp, 4
        jb      .plane
        NEXT_LINE .line
        ret

; --- 14: page 1 to page 0 through the EGC's shifter, which keeps what a read fed it while the page changes
copy_page:
        call    egc_on
        EGC_OUT 4A0h, 0FFF0h
        EGC_OUT 4A2h, 00FFh
        EGC_OUT 4A8h, 0FFFFh
        EGC_OUT 4A4h, 08F0h             ; the source from VRAM as it is read
        EGC_OUT 4AEh, 0Fh
        mov     ax, 0B000h
        mov     es, ax
        xor     di, di
.word:  EGC_OUT 4ACh, 0
        mov     al, 1
        out     0A6h, al
        mov     ax, [es:di]
        xor     al, al
        out     0A6h, al
        stosw
        cmp     di, 8000h
        jb      .word
        ret

; The GRCG in the mode AL, its tiles those of the box's colour.
grcg_colour:
        out     7Ch, al
        mov     ah, [colour]
        mov     cx, 4
.tile:  xor     al, al
        shr     ah, 1
        jnc     .out
        mov     al, 0FFh
.out:   out     7Eh, al
        loop    .tile
        ret

; --- 2: the GRCG by bytes
grcg_bytes:
        mov     ax, 0B000h
        mov     es, ax
        mov     al, 0C0h
        call    grcg_colour
        FROM_FIRST_LINE
.edges: mov     bx, [lb]
        call    line_start
        add     di, bx
        call    byte_mask
        mov     [es:di], al
        mov     bx, [rb]
        call    line_start
        add     di, bx
        call    byte_mask
        mov     [es:di], al
        NEXT_LINE .edges
        mov     al, 80h                 ; tile writes for a solid box, else read-modify-write
        cmp     word [pattern_at], solid
        je      .tiles
        mov     al, 0C0h
.tiles: call    grcg_colour
        mov     cx, [rb]
        sub     cx, [lb]
        dec     cx
        jle     .done
        FROM_FIRST_LINE
.fill:  call    line_start
        add     di, [lb]
        inc     di
        push    cx
        call    row_pattern
        rep     stosb
        pop     cx
        NEXT_LINE .fill
.done:  ret

; --- 3: the GRCG by words
grcg_words:
        mov     ax, 0E000h
        mov     es, ax
        mov     al, 0C0h
        call    grcg_colour
        FROM_FIRST_LINE
.line:  call    grcg_word_line
        NEXT_LINE .line
        ret

        EGC_ROUTINES

; The EGC on: the foreground colour where the source, the CPU's data, has a dot; the rest as it was.
egc_colour:
        call    egc_on
        EGC_OUT 4A0h, 0FFF0h
        EGC_OUT 4A2h, 00FFh
        EGC_OUT 4A8h, 0FFFFh
        EGC_OUT 4A2h, 40FFh
        xor     ah, ah
        mov     al, [colour]
        mov     dx, 4A6h
        out     dx, ax
        EGC_OUT 4A4h, 0CACh
        EGC_OUT 4AEh, 0FFFh
        ret

; --- 4: the EGC by bytes
egc_bytes:
        call    egc_colour
        mov     ax, 0A800h
        mov     es, ax
        FROM_FIRST_LINE
.line:  EGC_OUT 4ACh, 0
        call    masked_bytes
        NEXT_LINE .line
        ret

; --- 5: the EGC by words
egc_words:
        call    egc_colour
        mov     ax, 0B800h
        mov     es, ax
        FROM_FIRST_LINE
.line:  EGC_OUT 4ACh, 0
        mov     bx, [lw]
.word:  call    line_start
        add     di, bx
        add     di, bx
        call    word_mask
        mov     [es:di], ax
        inc     bx
        cmp     bx, [rw]
        jbe     .word
        NEXT_LINE .line
        ret

; --- 6: the EGC by REP STOSW downwards, the shifter masking the ends
egc_down:
        call    egc_colour
        mov     ax, [x1]                ; the length in bits, less one
        sub     ax, [x0]
        mov     dx, 4AEh
        out     dx, ax
        mov     ax, 0A800h
        mov     es, ax
        FROM_FIRST_LINE
.line:  mov     ax, [x1]                ; the dots to skip at the right of the last word
        and     ax, 15
        neg     ax
        add     ax, 15
        shl     ax, 4
        or      ax, 1000h
        mov     dx, 4ACh
        out     dx, ax
        call    line_start
        add     di, [rw]
        add     di, [rw]
        mov     cx, [x0]                ; the pattern turned so that the shifter brings it into place
        add     cx, 7
        sub     cx, [x1]
        and     cl, 7
        call    row_byte
        ror     al, cl
        mov     ah, al
        mov     cx, [rw]
        sub     cx, [lw]
        inc     cx
        std
        rep     stosw
        cld
        NEXT_LINE .line
        ret

        GDC_READY_ROUTINE

; The GDC's area fill of the box on plane AH (E 0, B 1, R 2, G 3) in the drawing mode AL, from the box's
; bottom left dot, each row to the right, the rows upwards.
gdc_fill:
        push    ax
        call    ready
        COMMAND 78h                     ; the character: the pattern's rows, each from bit 0 on
        mov     si, [pattern_at]
        mov     cx, 8
.pattern:
        lodsb
        call    reverse
        out     0A0h, al
        loop    .pattern
        pop     ax
        push    ax
        or      al, 20h                 ; the mode, with no data
        out     0A2h, al
        COMMAND 49h
        imul    bx, [y1], 40
        mov     ax, [x0]
        shr     ax, 4
        add     bx, ax
        mov     al, bl
        out     0A0h, al
        pop     ax
        shl     ah, 6
        or      ah, bh
        mov     al, ah
        out     0A0h, al
        mov     al, [x0]
        and     al, 15
        shl     al, 4
        out     0A0h, al
        COMMAND 4Ch
        PARAM   10h | 2
        mov     ax, [y1]                ; DC: the rows, less one
        sub     ax, [y0]
        out     0A0h, al
        mov     al, ah
        out     0A0h, al
        mov     ax, [x1]                ; D: the dots of a row
        sub     ax, [x0]
        inc     ax
        out     0A0h, al
        mov     al, ah
        out     0A0h, al
        COMMAND 68h
        call    ready
        ret

; AL with its bits in reverse order.
reverse:
        push    cx
        mov     ah, al
        mov     cx, 8
.bit:   shr     ah, 1
        rcl     al, 1
        loop    .bit
        pop     cx
        ret

; --- 7: the GDC, plane by plane
gdc_planes:
        xor     bp, bp
.plane: mov     bx, bp
        mov     ah, [gdc_planes_codes + bx]
        mov     al, 3                   ; SET
        mov     cx, bp
        mov     dl, [colour]
        shr     dl, cl
        test    dl, 1
        jnz     .draw
        mov     al, 2                   ; CLEAR
.draw:  call    gdc_fill
        inc     bp
        cmp     bp, 4
        jb      .plane
        ret

; --- 8: the GDC through the GRCG
gdc_grcg:
        mov     al, 0C0h
        call    grcg_colour
        mov     ax, 0103h
        call    gdc_fill
        ret

; --- 9: the BIOS's lines, plane E by the GDC
bios_lines:
        mov     al, [colour]
        and     al, 7
        mov     [block], al
        mov     byte [block + 28h], 1
        mov     ax, [x0]
        mov     [block + 08h], ax
        mov     ax, [x1]
        mov     [block + 16h], ax
        FROM_FIRST_LINE
.line:  mov     ax, [y]
        mov     [block + 0Ah], ax
        mov     [block + 18h], ax
        call    row_byte
        mov     ah, al
        mov     [block + 20h], ax
        mov     ah, 47h
        mov     ch, 0F0h
        mov     bx, block
        int     18h
        NEXT_LINE .line
        jmp     plane_e

; --- 10: the BIOS's graphic character, plane E by the GDC
bios_char:
        mov     al, [colour]
        and     al, 7
        mov     [block], al
        mov     byte [block + 03h], 2
        mov     ax, [x0]
        mov     [block + 08h], ax
        mov     ax, [y1]
        mov     [block + 0Ah], ax
        mov     ax, [x1]
        sub     ax, [x0]
        inc     ax
        mov     [block + 0Ch], ax
        mov     ax, [y1]
        sub     ax, [y0]
        inc     ax
        mov     [block + 1Eh], ax
        mov     si, [pattern_at]
        mov     di, block + 20h
        push    ds
        pop     es
        movsw
        movsw
        movsw
        movsw
        mov     ah, 49h
        mov     ch, 0F0h
        mov     bx, block
        int     18h
plane_e:
        mov     al, 3
        test    byte [colour], 8
        jnz     .draw
        mov     al, 2
.draw:  mov     ah, 0
        call    gdc_fill
        ret

; --- 11: the GRCG by words, on page 1 with a look at page 0 before each line
grcg_switching:
        mov     ax, 0B000h
        mov     es, ax
        mov     al, 0C0h
        call    grcg_colour
        FROM_FIRST_LINE
.line:  xor     al, al
        out     0A6h, al
        call    line_start
        mov     ax, [es:di]
        mov     al, 1
        out     0A6h, al
        call    grcg_word_line
        NEXT_LINE .line
        ret

; Every word of the access page (the page of the way) through the GRCG's compare (colour: the offset's low
; four bits; planes left out: the next four) against the planes' own words; then every word read through
; the EGC, the plane that the offset's low two bits choose, against that plane's own word; the number that
; differ into `differ`.
compare_page:
        mov     word [differ], 0
        xor     si, si
.word:  xor     al, al                  ; the planes as they are
        out     7Ch, al
        xor     dx, dx                  ; the differences from the colour, over the planes taken
        xor     bx, bx
.plane: mov     cx, bx
        mov     ax, si
        shr     ax, 4
        shr     ax, cl
        test    al, 1
        jnz     .left_out
        push    bx
        shl     bx, 1
        mov     es, [planes + bx]
        pop     bx
        mov     ax, [es:si]
        mov     cx, bx
        mov     di, si
        shr     di, cl
        test    di, 1
        jz      .plain
        not     ax
.plain: or      dx, ax
.left_out:
        inc     bx
        cmp     bx, 4
        jb      .plane
        not     dx
        mov     ax, si                  ; the GRCG with that colour, those planes left out
        shr     ax, 4
        and     al, 0Fh
        or      al, 80h
        out     7Ch, al
        mov     ax, si
        mov     cx, 4
.tile:  shr     al, 1
        sbb     ah, ah
        xchg    al, ah
        out     7Eh, al
        xchg    al, ah
        loop    .tile
        mov     ax, 0A800h
        mov     es, ax
        cmp     dx, [es:si]
        je      .same
        inc     word [differ]
.same:  inc     si
        cmp     si, 7FFFh
        jb      .word

        xor     si, si                  ; then through the EGC's reads
.egc:   xor     al, al
        out     7Ch, al
        mov     bx, si
        and     bx, 3
        shl     bx, 1
        mov     es, [planes + bx]
        mov     ax, [es:si]
        mov     [expected], ax
        call    egc_on
        mov     ax, si                  ; the plane that reads return
        and     ax, 3
        xchg    al, ah
        or      al, 0FFh
        mov     dx, 4A2h
        out     dx, ax
        test    si, 4
        jnz     .bank
        EGC_OUT 4A4h, 0400h             ; the chosen plane, through any of the banks
        mov     ax, 0A800h
        mov     es, ax
        jmp     .read
.bank:  EGC_OUT 4A4h, 2000h             ; plain VRAM, the plane of the bank
.read:  mov     ax, [es:si]
        cmp     ax, [expected]
        je      .same_egc
        inc     word [differ]
.same_egc:
        call    egc_off
        inc     si
        cmp     si, 7FFFh
        jb      .egc
        xor     al, al
        out     7Ch, al
        ret

        PRINT_NUMBER_ROUTINE

planes:         dw      0A800h, 0B000h, 0B800h, 0E000h
gdc_planes_codes: db    1, 2, 3, 0
pages:          db      0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1
ways:           dw      plain_bytes, plain_words, grcg_bytes, grcg_words, egc_bytes, egc_words, egc_down
                dw      gdc_planes, gdc_grcg, bios_lines, bios_char, grcg_switching, grcg_halves, gdc_egc
                dw      0, copied_lines
; x0, y0, x1, y1, colour, pattern
boxes:          dw      0, 0, 9, 5, 1, solid
                dw      3, 10, 300, 40, 14, glyph
                dw      303, 30, 304, 60, 7, solid
                dw      5, 100, 5, 130, 9, slant
                dw      630, 200, 639, 230, 11, solid
                dw      100, 150, 611, 170, 0, solid
                dw      200, 41, 215, 41, 6, solid
                dw      321, 250, 334, 330, 10, slant
                dw      160, 120, 400, 260, 3, slant
                dw      17, 399, 638, 408, 5, glyph
                dw      0, 409, 383, 409, 13, solid
                dw      0FFFFh
solid:          times 8 db 0FFh
glyph:          db      18h, 24h, 42h, 42h, 7Eh, 42h, 42h, 00h
slant:          db      80h, 0C0h, 0E0h, 0F1h, 03h, 06h, 0Ch, 5Ah
done:           db      " DONE $"
crlf:           db      13, 10, "$"
cmp:            db      "CMP $"
shown:          db      "SHOWN", 13, 10, "$"

way_routine:    dw      0
x0:             dw      0
y0:             dw      0
x1:             dw      0
y1:             dw      0
y:              dw      0
lb:             dw      0
rb:             dw      0
lw:             dw      0
rw:             dw      0
lmask16:        dw      0
rmask16:        dw      0
lmask:          db      0
rmask:          db      0
colour:         db      0
pattern_at:     dw      0
differ:         dw      0
expected:       dw      0
compared:       db      0
line_buffer:    times LINE db 0
block:          times 20h db 0          ; the drawing block of INT 18h AH=47h and 49h, solid
                times 8 db 0FFh
                times 2 db 0
