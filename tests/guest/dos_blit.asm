; Block moves and raster operations through the EGC, as scrolling and sprite code does them. The program
; fills both graphics pages with a known noise (an LCG, word by word, plane B to E, page 0 then 1), reads
; through the EGC (the chosen plane, plain VRAM, the shifter in both directions), then runs a table of moves
; and raster operations: VRAM, CPU data or a pattern as the source, ascending (CLD) and descending (STD),
; REP MOVSW and REP MOVSB, words at odd addresses, the bit-length register, the mask, the plane protection,
; the pattern register loaded from VRAM; then with the EGC off it reads through the GRCG's compare and
; writes plain bytes into each plane and into page 1. It shows page 0 in 16 colours with the text off,
; prints "DRAWN R=" and the reads in hexadecimal, and waits for a key. Then it gives DOS its screen back,
; with the EGC switched on again when its command line says ON, and prints "EGC ON" or "EGC OFF".

%include "dos.inc"

LINE    equ     80
SEED    equ     1234

        jmp     start

; A move's record for `blit`: direction (0 up, 1 down), width (0 words, 1 bytes), source x, y, destination
; x, y, length in dots, lines, the parity of the first source and destination addresses (words only), and 0
; for a VRAM source, or the label of the CPU's data (ascending, from its first bit, the same every line).
; The EGC keeps the bytes of even and odd addresses apart, so the reads and writes of a byte move (and of a
; word move at odd addresses, which the processor makes as two bytes) keep to the same parity, and a move
; at odd addresses passes over fewer bits than a byte and ends at the end of a word.
%macro MOVE 11
  %assign %%w 16
  %if %2
    %assign %%w 8
  %endif
  %if %1
    %assign %%xd %5 + %7 - 1
  %else
    %assign %%xd %5
  %endif
  %assign %%fd %%xd / 8
  %if %2 == 0 && (%%fd & 1) != %10
    %assign %%fd %%fd - 1
  %endif
  %if %1
    %assign %%bd 8 * %%fd + %%w - 1 - %%xd
  %else
    %assign %%bd %%xd - 8 * %%fd
  %endif
  %ifidn %11, 0
    %if %1
      %assign %%xs %3 + %7 - 1
    %else
      %assign %%xs %3
    %endif
    %assign %%fs %%xs / 8
    %if %2 == 0 && (%%fs & 1) != %9
      %assign %%fs %%fs - 1
    %endif
    %if %1
      %assign %%bs 8 * %%fs + %%w - 1 - %%xs
    %else
      %assign %%bs %%xs - 8 * %%fs
    %endif
  %else
    %assign %%bs 0
  %endif
  %assign %%ahead 0
  %if %%bs > %%bd
    %assign %%ahead %%w / 8
  %endif
  %if %1 == 0
    %assign %%ahead -%%ahead
  %endif
        dw      (%1 << 12) | (%%bd << 4) | %%bs, %7 - 1
        dw      (%%bs > %%bd) + (%%bd + %7 + %%w - 1) / %%w
  %ifidn %11, 0
        dw      %4 * LINE + %%fs
  %else
        dw      %11
  %endif
        dw      %6 * LINE + %%fd + %%ahead, %8
  %ifidn %11, 0
        dw      %1 | (%2 << 1), LINE
  %else
        dw      %1 | (%2 << 1) | 4, 0
  %endif
%endmacro

old_mask:       db      0
leave_on:       db      0
reads:          times 32 dw 0
read_count:     dw      0

;                 down bytes  sx   sy   dx   dy  len  lines ps pd  cpu
move_1:  MOVE      0,   0,    37,  10, 203,  20, 150,  6,   0, 0,  0
move_2:  MOVE      0,   0,    40,  40, 301,  50,  85,  5,   1, 1,  0
move_3:  MOVE      1,   0,    95,  80, 100,  80, 200,  8,   0, 0,  0
move_4:  MOVE      0,   1,    23, 100,  12, 100, 300,  6,   0, 0,  0
move_5:  MOVE      1,   1,   500, 120, 418, 130,  61,  4,   0, 0,  0
move_6:  MOVE      1,   0,   339, 150, 143, 160,  99,  3,   1, 1,  0
move_7:  MOVE      0,   0,     0,   0,  70, 220, 200,  3,   0, 0,  cpu_words
move_8:  MOVE      0,   0,   120, 230, 400, 240, 180,  4,   0, 0,  0
move_9:  MOVE      1,   0,    10, 250, 330, 255, 123,  5,   0, 0,  0
move_10: MOVE      0,   0,     0,   0, 320, 300, 160,  8,   0, 0,  cpu_words
move_11: MOVE      0,   1,     0,   0, 133, 290,  45,  2,   0, 0,  cpu_words
move_12: MOVE      0,   0,    10, 200,  11, 210, 500,  2,   0, 0,  0
move_13: MOVE      0,   0,     0,   0, 219, 335, 120,  2,   0, 1,  cpu_words

cpu_words:      dw      0F00Fh, 1234h, 0A55Ah, 8001h, 7FFEh, 0C3C3h, 0FFFFh, 0
                dw      5A5Ah, 0E1E1h, 1357h, 9BDFh, 2468h, 0ACE0h, 0F0Fh, 3C3Ch

; One move or operation by the record at CS:BX, each line by REP MOVSW or REP MOVSB, into page 0 or 1 as
; port A6h stands.
blit:   push    ds
        push    es
        mov     dx, 4ACh
        mov     ax, [cs:bx]
        out     dx, ax
        mov     dx, 4AEh
        mov     ax, [cs:bx + 2]
        out     dx, ax
        push    0A800h
        pop     es
        push    0A800h
        pop     ds
        test    byte [cs:bx + 12], 4
        jz      .vram
        push    cs
        pop     ds
.vram:  mov     si, [cs:bx + 6]
        mov     di, [cs:bx + 8]
        mov     bp, [cs:bx + 10]
.line:  push    si
        push    di
        mov     cx, [cs:bx + 4]
        test    byte [cs:bx + 12], 1
        jz      .up
        std
.up:    test    byte [cs:bx + 12], 2
        jnz     .bytes
        rep movsw
        jmp     .done
.bytes: rep movsb
.done:  cld
        pop     di
        pop     si
        add     si, [cs:bx + 14]
        add     di, LINE
        dec     bp
        jnz     .line
        pop     es
        pop     ds
        ret

; AX into the table of reads.
keep:   push    bx
        mov     bx, [cs:read_count]
        shl     bx, 1
        mov     [cs:reads + bx], ax
        inc     word [cs:read_count]
        pop     bx
        ret

        EGC_ROUTINES

; The registers as they stand after power-on, the mask unlocked.
egc_plain:
        EGC_OUT 4A2h, 00FFh
        EGC_OUT 4A8h, 0FFFFh
        EGC_OUT 4A0h, 0FFF0h
        ret

start:  cld
        mov     si, 81h                 ; ON on the command line
.arg:   lodsb
        cmp     al, 13
        je      .args_done
        cmp     al, 'O'
        jne     .arg
        cmp     byte [si], 'N'
        jne     .arg
        mov     byte [leave_on], 1
.args_done:
        GRAPHICS_16
        xor     al, al
        out     0A4h, al
        PALETTE_RAMP

        mov     bx, SEED                ; the noise, plain
        xor     bp, bp                  ; page
.page:  mov     ax, bp
        out     0A6h, al
        mov     si, planes
.plane: lodsw
        mov     es, ax
        xor     di, di
        mov     cx, 4000h
.word:  imul    bx, bx, 25173
        add     bx, 13849
        mov     ax, bx
        stosw
        loop    .word
        cmp     si, planes + 8
        jb      .plane
        inc     bp
        cmp     bp, 2
        jb      .page
        xor     al, al
        out     0A6h, al

        call    egc_on
        call    egc_plain
        push    0A800h
        pop     es
        ; The chosen plane's VRAM, with the CPU as the source.
        EGC_OUT 4A4h, 0400h
        xor     cx, cx
.plane_read:
        mov     ax, cx
        mov     ah, al
        mov     al, 0FFh
        mov     dx, 4A2h
        out     dx, ax
        xor     ah, ah
        mov     al, [es:30001]
        call    keep
        mov     ax, [es:30004]
        call    keep
        inc     cx
        cmp     cx, 4
        jb      .plane_read
        ; Plain VRAM, in plane B and in plane E.
        EGC_OUT 4A2h, 00FFh
        EGC_OUT 4A4h, 2000h
        xor     ah, ah
        mov     al, [es:30007]
        call    keep
        push    es
        push    0E000h
        pop     es
        mov     ax, [es:30010]
        pop     es
        call    keep
        ; Plane G through the shifter, ascending by words from bit 5.
        EGC_OUT 4A2h, 02FFh
        EGC_OUT 4A4h, 0000h
        EGC_OUT 4ACh, 0005h
        EGC_OUT 4AEh, 63
        mov     ax, [es:30100]          ; not yet a whole word
        mov     ax, [es:30102]
        call    keep
        mov     ax, [es:30104]
        call    keep
        mov     ax, [es:30106]
        call    keep
        ; Plane R, descending by bytes from bit 3, with STD and LODSB.
        EGC_OUT 4A2h, 01FFh
        EGC_OUT 4ACh, 1003h
        EGC_OUT 4AEh, 31
        push    ds
        push    0A800h
        pop     ds
        mov     si, 30211
        std
        lodsb                           ; not yet a whole byte
        mov     cx, 3
.desc_read:
        lodsb
        xor     ah, ah
        call    keep
        loop    .desc_read
        cld
        pop     ds

        ; The moves, the source through the shifter.
        EGC_OUT 4A2h, 00FFh
        EGC_OUT 4A4h, 28F0h
        mov     bx, move_1
        call    blit
        EGC_OUT 4A4h, 1000h             ; the shifter's output as it is
        mov     bx, move_2
        call    blit
        EGC_OUT 4A4h, 08F0h
        mov     bx, move_3
        call    blit
        mov     dx, 4A4h                ; by bytes to the register
        mov     al, 0F0h
        out     dx, al
        inc     dx
        mov     al, 28h
        out     dx, al
        mov     bx, move_4
        call    blit
        EGC_OUT 4A4h, 08F0h
        mov     bx, move_5
        call    blit
        mov     bx, move_6
        call    blit
        ; CPU data against the foreground colour: S xor D xor P.
        EGC_OUT 4A6h, 000Bh
        EGC_OUT 4A2h, 40FFh
        EGC_OUT 4A4h, 0C96h
        mov     bx, move_7
        call    blit
        ; VRAM, the pattern loaded from VRAM, under a mask and with plane G protected.
        EGC_OUT 4A2h, 00FFh
        EGC_OUT 4A8h, 0F7EFh
        EGC_OUT 4A0h, 0FFF4h
        EGC_OUT 4A4h, 0500h
        mov     ax, [es:31000]
        EGC_OUT 4A4h, 086Ch
        mov     bx, move_8
        call    blit
        ; Descending against the background colour.
        call    egc_plain
        EGC_OUT 4AAh, 0005h
        EGC_OUT 4A2h, 20FFh
        EGC_OUT 4A4h, 089Ah
        mov     bx, move_9
        call    blit
        ; The pattern register alone, loaded from VRAM, under a mask: a tile.
        call    egc_plain
        EGC_OUT 4A8h, 0FFFh
        EGC_OUT 4A4h, 0500h
        mov     ax, [es:31002]
        EGC_OUT 4A4h, 0CAAh
        mov     bx, move_10
        call    blit
        ; CPU bytes at every bit, S.D + ~S.P against the background colour: ~S.P | S.D.
        call    egc_plain
        EGC_OUT 4AAh, 0006h
        EGC_OUT 4A2h, 20FFh
        EGC_OUT 4A4h, 0CB8h
        mov     bx, move_11
        call    blit
        ; The foreground colour by bytes, under a mask.
        call    egc_plain
        EGC_OUT 4A8h, 0FF0h
        EGC_OUT 4A6h, 000Dh
        EGC_OUT 4A2h, 40FFh
        EGC_OUT 4A4h, 1000h
        mov     di, 310 * LINE + 31
        mov     bp, 3
.colour_line:
        push    di
        mov     cx, 11
        rep stosb
        pop     di
        add     di, LINE
        dec     bp
        jnz     .colour_line
        ; The CPU's words in every plane, at odd addresses, plane R protected.
        call    egc_plain
        EGC_OUT 4A8h, 0FF3Ch
        EGC_OUT 4A0h, 0FFF2h
        EGC_OUT 4A4h, 0000h
        mov     di, 320 * LINE + 11
        mov     ax, 5AC3h
        mov     cx, 4
        rep stosw
        mov     di, 321 * LINE + 11
        mov     ax, 0E718h
        mov     cx, 4
        rep stosw
        ; The CPU's words at odd addresses through the shifter.
        call    egc_plain
        EGC_OUT 4A4h, 0CF0h
        mov     bx, move_13
        call    blit
        ; A move in page 1.
        call    egc_plain
        mov     al, 1
        out     0A6h, al
        EGC_OUT 4A4h, 28F0h
        mov     bx, move_12
        call    blit
        xor     al, al
        out     0A6h, al
        call    egc_off

        ; The GRCG's compare: colour 5, with all planes and with plane E left out.
        mov     al, 80h
        out     7Ch, al
        mov     al, 0FFh
        out     7Eh, al
        xor     al, al
        out     7Eh, al
        mov     al, 0FFh
        out     7Eh, al
        xor     al, al
        out     7Eh, al
        xor     ah, ah
        mov     al, [es:30300]
        call    keep
        mov     ax, [es:30302]
        call    keep
        mov     al, 88h
        out     7Ch, al
        xor     ah, ah
        mov     al, [es:30301]
        call    keep
        xor     al, al
        out     7Ch, al

        ; Plain bytes into each plane, and words into page 1.
        mov     byte [es:30400], 12h
        push    es
        push    0B000h
        pop     es
        mov     byte [es:30400], 34h
        push    0B800h
        pop     es
        mov     byte [es:30400], 56h
        push    0E000h
        pop     es
        mov     byte [es:30400], 78h
        mov     al, 1
        out     0A6h, al
        mov     word [es:30404], 0CAFEh
        push    0A800h
        pop     es
        mov     word [es:30402], 0BEEFh
        xor     al, al
        out     0A6h, al
        pop     es

        PRINT   drawn
        mov     si, reads
        mov     cx, [read_count]
.print: lodsw
        call    print_hex_word
        mov     dl, ' '
        mov     ah, 02h
        int     21h
        loop    .print
        PRINT   crlf
        mov     ah, 08h                 ; a key
        int     21h

        SCREEN_BACK
        cmp     byte [leave_on], 0
        je      .off
        call    egc_on
        PRINT   left_on
        EXIT
.off:   PRINT   left_off
        EXIT

        PRINT_HEX_ROUTINE

planes:         dw      0A800h, 0B000h, 0B800h, 0E000h
drawn:          db      "DRAWN R=$"
crlf:           db      13, 10, "$"
left_on:        db      "EGC ON", 13, 10, "$"
left_off:       db      "EGC OFF", 13, 10, "$"
