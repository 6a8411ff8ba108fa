; Fills the text screen: letters, kanji, a user-defined character and a half-width one in row 0, and from row 2
; on the letter 'g' under each of the 256 attributes, 32 to a row. The test stores the bytes from one shown cell to
; the next at `results`: 2 for 80 columns, 4 for 40.

%include "guest.inc"

ROW             equ     160
ATTRIBUTES      equ     2000h
PLAIN_WHITE     equ     0E1h

        mov     bp, [results]
        cmp     bp, 2
        je      .define
        OUTB    68h, 05h                ; 40 columns

.define:                                ; user character 7621h: each byte is seven times its line selector
        OUTB    0A1h, 21h
        OUTB    0A3h, 56h
        xor     bl, bl
.line:  mov     al, bl
        out     0A5h, al
        imul    ax, bx, 7
        out     0A9h, al
        inc     bl
        cmp     bl, 10h                 ; after the right half's lines 00h-0Fh come the left half's 20h-2Fh
        jne     .more
        mov     bl, 20h
.more:  cmp     bl, 30h
        jne     .line

        push    0A000h
        pop     es
        mov     si, first_row
        xor     di, di
.cell:  lodsw
        mov     [es:di], ax
        mov     byte [es:di + ATTRIBUTES], PLAIN_WHITE
        add     di, bp
        cmp     si, first_row_end
        jne     .cell

        xor     al, al
        mov     bx, 2 * ROW
.row:   mov     di, bx
        mov     cx, 32
.sample:
        mov     word [es:di], 'g'
        mov     [es:di + ATTRIBUTES], al
        add     di, bp
        inc     al
        loop    .sample
        add     bx, ROW
        test    al, al
        jnz     .row

        OUTB    62h, 0Dh                ; text display on
        DONE

first_row:
        dw      'P', 'C', 0B1h
        dw      4114h, 4194h            ; JIS 3441h
        dw      7A1Bh, 'x'              ; JIS 3B7Ah, whose right half ignores its own cell
        dw      2156h, 21D6h            ; 7621h, the right half by bit 7 of its row byte
        dw      4109h, '!'
first_row_end:
