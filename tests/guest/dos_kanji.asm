; Under DOS: Japanese text through the console. Defines the user character 7621h through INT 18h AH=1Ah, then
; prints one sample of Shift-JIS text (kanji of both levels, kana, symbols, half-width kana, NEC's half-width
; rows and rules, the user character) through INT 21h AH=09h, byte by byte through AH=02h, and through AH=40h
; to handle 1; then a kanji that does not fit at the end of a line, and kanji in reverse, in colour and
; underlined. Then the glyphs that INT 18h AH=14h gives for the kanji 3441h and the half-width kana B1h, in
; hexadecimal, each behind its label; the cursor steady on the green kanji; waits for a key, and returns with
; the cursor blinking again.

%include "dos.inc"

        mov     ah, 1Ah
        mov     dx, 7621h
        mov     bx, ds
        mov     cx, user_glyph
        int     18h

        PRINT   line_09
        mov     si, line_02
.each:  lodsb
        cmp     al, '$'
        je      .done
        mov     dl, al
        mov     ah, 02h
        int     21h
        jmp     .each
.done:
        mov     ah, 40h
        mov     bx, 1
        mov     cx, line_40_end - line_40
        mov     dx, line_40
        int     21h
        PRINT   straddle
        PRINT   styles

        PRINT   kanji_label
        mov     dx, 3441h
        call    show_glyph
        PRINT   kana_label
        mov     dx, 80B1h
        call    show_glyph

        ; The cursor on the green kanji, four rows up.
        push    es
        push    0
        pop     es
        mov     al, [es:0710h]
        pop     es
        sub     al, 3
        mov     ah, 80
        mul     ah
        add     ax, 2
        add     ax, ax
        mov     dx, ax
        mov     ah, 13h
        int     18h
        mov     ah, 10h
        mov     al, 1
        int     18h
        mov     ah, 11h
        int     18h
        mov     ah, 0
        int     18h
        mov     ah, 10h
        mov     al, 0
        int     18h
        mov     ah, 11h
        int     18h
        EXIT

; The glyph of the code in DX through INT 18h AH=14h, as its size word and as many bytes as that gives,
; in hexadecimal, then a new line.
show_glyph:
        mov     ah, 14h
        mov     bx, ds
        mov     cx, glyph
        int     18h
        mov     al, [glyph]
        mul     byte [glyph + 1]
        mov     cl, 3
        shl     ax, cl
        mov     cx, ax
        mov     ax, [glyph]
        call    print_hex_word
        mov     dl, ' '
        mov     ah, 02h
        int     21h
        mov     si, glyph + 2
.byte:  lodsb
        call    print_hex_byte
        loop    .byte
        PRINT   new_line
        ret

        PRINT_HEX_ROUTINE

; Each kind once: kanji of level 1 (8ABFh, 8E9Ah), of level 2 (989Fh, E040h), hiragana, katakana, a symbol,
; NEC's circled one, half-width katakana, NEC's half-width rows (8540h, 8660h), a line-drawing character,
; one of NEC's rules (86A2h) and the user character (EB9Fh).
%define SAMPLE 8Ah,0BFh, 8Eh,9Ah, 98h,9Fh, 0E0h,40h, 82h,0A0h, 83h,41h, 81h,0A1h, 87h,40h, 0B1h,0DDh, \
               85h,40h, 86h,60h, 84h,0A9h, 86h,0A2h, 0EBh,9Fh, 'a'
line_09: db SAMPLE, 13, 10, '$'
line_02: db SAMPLE, 13, 10, '$'
line_40: db SAMPLE, 13, 10
line_40_end:
straddle:
        times 79 db 'x'
        db 8Ah, 0BFh, 'y', 13, 10, '$'
styles: db 1Bh, '[7m', 8Ah, 0BFh, 1Bh, '[m', 1Bh, '[32m', 8Eh, 9Ah, 1Bh, '[m', 1Bh, '[4m', 98h, 9Fh, 1Bh, '[m'
        db 1Bh, '[33;7m', 0B1h, 1Bh, '[m', 'z', 13, 10, '$'
kanji_label: db 'KANJI=$'
kana_label:  db 'KANA=$'
new_line:    db 13, 10, '$'
user_glyph:
        dw      0202h
%assign i 0
%rep 16
        db      (80h >> (i & 7)) | 01h, ~((80h >> (i & 7)) | 01h) & 0FFh
%assign i i + 1
%endrep
glyph:  times 34 db 0
