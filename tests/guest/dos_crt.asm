; Under DOS: the BIOS's CRT services, one step for each key pressed.
;   1. text off (AH=0Dh), and a line printed while it is off
;   2. text on (AH=0Ch)
;   3. the display area starts a row down (AH=0Eh, DX=160)
;   4. back at the top; the cursor steady (AH=10h), shown (AH=11h) at row 3, column 10 (AH=13h)
;   5. the cursor off (AH=12h)
;   6. text VRAM filled with white 'A's (AH=16h); the cursor back on, and return

%include "dos.inc"

        mov ah, 0Dh
        int 18h
        PRINT   hidden
        call step

        mov ah, 0Ch
        int 18h
        call step

        mov ah, 0Eh
        mov dx, 160
        int 18h
        call step

        mov ah, 0Eh
        xor dx, dx
        int 18h
        mov ah, 10h
        mov al, 1
        int 18h
        mov ah, 11h
        int 18h
        mov ah, 13h
        mov dx, (3 * 80 + 10) * 2
        int 18h
        call step

        mov ah, 12h
        int 18h
        call step

        mov ah, 16h
        mov dx, 0E141h
        int 18h
        mov ah, 11h
        int 18h
        EXIT

; Waits for a key through the BIOS.
step:   mov ah, 00h
        int 18h
        ret

hidden: db 'PRINTED WHILE HIDDEN', 13, 10, '$'
