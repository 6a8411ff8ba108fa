; Under DOS: turns the graphics on through the BIOS (INT 18h AH=40h, 42h with all 400 lines) and fills a band
; of each plane directly: blue lines 0-99, red 100-199, green 200-299. Then prints "PLANES" and returns.

%include "dos.inc"

        mov ah, 40h
        int 18h
        mov ah, 42h
        mov ch, 0C0h
        int 18h
        cld
        mov ax, 0FFFFh
        mov bx, 0A800h
        xor di, di
        call band
        mov bx, 0B000h
        mov di, 100 * 80
        call band
        mov bx, 0B800h
        mov di, 200 * 80
        call band
        PRINT   done
        EXIT

; 100 lines of plane BX from DI on.
band:   mov es, bx
        mov cx, 100 * 40
        rep stosw
        ret

done:   db 'PLANES', 13, 10, '$'
