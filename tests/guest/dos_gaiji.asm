; Under DOS: puts the user character 7621h on the screen (row 20, columns 0 and 1, both halves by their
; codes), waits for a key, then changes its glyph through port A9h while it stays on the screen, waits for a key
; and returns.

%include "dos.inc"

        mov ax, 0A000h
        mov es, ax
        mov word [es:20 * 160], 2156h
        mov word [es:20 * 160 + 2], 21D6h
        mov byte [es:2000h + 20 * 160], 0E1h
        mov byte [es:2000h + 20 * 160 + 2], 0E1h
        mov ah, 0
        int 18h

        mov al, 21h
        out 0A1h, al
        mov al, 56h
        out 0A3h, al
        xor bx, bx
.line:  mov al, bl
        or al, 20h
        out 0A5h, al
        mov al, 0F0h
        out 0A9h, al
        mov al, bl
        out 0A5h, al
        mov al, 0Fh
        out 0A9h, al
        inc bx
        cmp bx, 16
        jb .line
        mov ah, 0
        int 18h
        EXIT
