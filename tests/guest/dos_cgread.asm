; Under DOS: reads glyphs from the character generator through its ports (A1h, A3h, A5h, A9h) and its window
; at A400:0000, defines a user character through each, and compares all with the BIOS's INT 18h AH=14h.
; Prints "CG OK", or a letter for each check that failed and then "CG BAD".

%include "dos.inc"

start:  cld
        ; A: the letter A, 8x16, through the port.
        mov dx, 8041h
        call bios_font
        xor ah, ah
        mov al, 41h
        call select
        mov cx, 16
        xor bx, bx
.a:     call cg_left
        cmp al, [glyph + 2 + bx]
        je .a_ok
        mov byte [bad], 'A'
.a_ok:  inc bx
        loop .a
        mov al, 'A'
        call report

        ; B: the letter A through the window, at odd addresses (400 lines: the 8x16 set).
        push ds
        mov ax, 0A400h
        mov es, ax
        pop ds
        xor bx, bx
        mov cx, 16
.b: mov di, bx
        add di, di
        mov al, [es:di + 1]
        cmp al, [glyph + 2 + bx]
        je .b_ok
        mov byte [bad], 'B'
.b_ok:  inc bx
        loop .b
        mov al, 'B'
        call report

        ; C: a kanji (JIS 3021h), both halves through the port.
        mov dx, 3021h
        call bios_font
        mov ah, 21h
        mov al, 10h
        call select
        xor bx, bx
        mov cx, 16
.c: mov di, bx
        add di, di
        call cg_left
        cmp al, [glyph + 2 + di]
        je .c_left
        mov byte [bad], 'C'
.c_left:
        call cg_right
        cmp al, [glyph + 3 + di]
        je .c_ok
        mov byte [bad], 'C'
.c_ok:  inc bx
        loop .c
        mov al, 'C'
        call report

        ; D: the same kanji through the window: left half at even, right half at odd addresses.
        xor bx, bx
        mov cx, 16
.d: mov di, bx
        add di, di
        mov ax, [es:di]
        cmp ax, [glyph + 2 + di]
        je .d_ok
        mov byte [bad], 'D'
.d_ok:  inc bx
        loop .d
        mov al, 'D'
        call report

        ; E: a half-width kanji row (JIS 2921h): the left half only; the right half reads 0.
        mov dx, 2921h
        call bios_font
        mov ah, 21h
        mov al, 09h
        call select
        xor bx, bx
        mov cx, 16
.e:     call cg_left
        cmp al, [glyph + 2 + bx]
        je .e_left
        mov byte [bad], 'E'
.e_left:
        call cg_right
        cmp al, 0
        je .e_ok
        mov byte [bad], 'E'
.e_ok:  inc bx
        loop .e
        mov al, 'E'
        call report

        ; F: a user character (JIS 7621h) written through the port, read back by the BIOS.
        mov ah, 21h
        mov al, 56h
        call select
        xor bx, bx
        mov cx, 16
.f: mov di, bx
        add di, di
        mov al, bl
        or al, 20h
        out 0A5h, al
        mov al, [pattern + di]
        out 0A9h, al
        mov al, bl
        out 0A5h, al
        mov al, [pattern + di + 1]
        out 0A9h, al
        inc bx
        loop .f
        mov dx, 7621h
        call bios_font
        mov si, pattern
        mov di, glyph + 2
        mov cx, 16
        push ds
        pop es
        repe cmpsw
        je .f_ok
        mov byte [bad], 'F'
.f_ok:  mov al, 'F'
        call report

        ; G: a user character (JIS 7622h) defined by the BIOS, read through the port and the window.
        mov word [glyph], 0202h
        mov si, pattern
        mov di, glyph + 2
        mov cx, 16
.g_make:
        lodsw
        not ax
        stosw
        loop .g_make
        mov ah, 1Ah
        mov dx, 7622h
        push ds
        pop bx
        mov cx, glyph
        int 18h
        mov ah, 22h
        mov al, 56h
        call select
        mov ax, 0A400h
        mov es, ax
        xor bx, bx
        mov cx, 16
.g: mov di, bx
        add di, di
        call cg_left
        cmp al, [glyph + 2 + di]
        jne .g_bad
        mov ah, [es:di + 1]  ; the window shows the half that A5h chose
        cmp ah, al
        jne .g_bad
        call cg_right
        cmp al, [glyph + 3 + di]
        jne .g_bad
        mov ah, [es:di + 1]
        cmp ah, al
        je .g_ok
.g_bad: mov byte [bad], 'G'
.g_ok:  inc bx
        loop .g
        mov al, 'G'
        call report

        mov dx, ok_text
        cmp byte [failed], 0
        je .print
        mov dx, bad_text
.print: mov ah, 09h
        int 21h
        EXIT

; AH:AL = the code as the ports take it (A1h gets AH, A3h gets AL).
select: xchg al, ah
        out 0A1h, al
        xchg al, ah
        out 0A3h, al
        ret

; AL = line BL of the chosen glyph's left half, through port A9h.
cg_left:
        mov al, bl
        or al, 20h
        jmp cg_line
; AL = line BL of its right half.
cg_right:
        mov al, bl
cg_line:
        out 0A5h, al
        in al, 0A9h
        ret

; INT 18h AH=14h into `glyph`.
bios_font:
        push ds
        pop bx
        mov cx, glyph
        mov ah, 14h
        int 18h
        ret

; Prints AL when the check set `bad`.
report: cmp byte [bad], 0
        je .done
        mov dl, al
        mov ah, 02h
        int 21h
        mov byte [bad], 0
        mov byte [failed], 1
.done:  ret

bad:    db 0
failed: db 0
ok_text:  db 'CG OK', 13, 10, '$'
bad_text: db ' CG BAD', 13, 10, '$'
pattern:
%assign i 0
%rep 16
        db 81h ^ i, 3Ch + i
%assign i i + 1
%endrep
glyph:  times 34 db 0
