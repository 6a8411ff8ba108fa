; Under DOS: the text GDC, the CRT controller and mode flip-flop 1 programmed through their ports, as games do,
; one step for each key pressed; then the BIOS's own set-up gives DOS its console back.
; Text VRAM cell c holds the code '!' + c mod 89 in colour c mod 7 + 1; every fifth cell has attribute bit 4
; (a vertical line, or block graphics), and the cells of 80-column row 40 blink.
;   1. cursor off; area 0 from cell 1280 for 320 lines, area 1 from cell 0 for 80 lines; vertical lines
;   2. 20 rows of 20 lines (CRTC PL 1Eh, BL 11h, CL 10h, LR 19), one area from cell 0
;   3. 25 rows again; block graphics
;   4. 40 columns, vertical lines
;   5. 80 columns; rows of 160 cells (PITCH), one area from cell 5
;   6. rows of 80 again; one area from cell 1600; a cursor on lines 4-11 of cell 1610, blinking every 8 frames
;   7. STOP
;   8. START
;   then INT 18h AH=0Ah AL=0, AH=0Eh DX=0, AH=16h (spaces, E1h), AH=11h and AH=0Ch, and return

%include "dos.inc"

CELLS   equ     4000

        mov ax, 0A000h
        mov es, ax
        xor di, di
        xor bx, bx                      ; the cell
        mov dl, '!'                     ; its code
        mov dh, 0                       ; its colour, less one
        mov cl, 0                       ; cell mod 5
.fill:  mov al, dl
        xor ah, ah
        mov [es:di], ax
        mov al, dh
        inc al
        shl al, 5
        or al, 01h
        test cl, cl
        jnz .no_line
        or al, 10h
.no_line:
        cmp bx, 40 * 80
        jb .steady
        cmp bx, 41 * 80
        jae .steady
        or al, 02h
.steady:
        mov [es:di + 2000h], al
        add di, 2
        inc bx
        inc dl
        cmp dl, '!' + 89
        jb .code_ok
        mov dl, '!'
.code_ok:
        inc dh
        cmp dh, 7
        jb .colour_ok
        xor dh, dh
.colour_ok:
        inc cl
        cmp cl, 5
        jb .five_ok
        xor cl, cl
.five_ok:
        cmp bx, CELLS
        jb .fill

        mov si, steps
.step:  lodsb
        cmp al, 0
        je .end_of_step
        cmp al, 1
        je .command
        cmp al, 2
        je .port
        jmp .restore
.command:
        call fifo_empty
        lodsb
        out 62h, al
        lodsb
        mov cl, al
        xor ch, ch
        jcxz .step
.parameter:
        lodsb
        out 60h, al
        loop .parameter
        call fifo_empty
        jmp .step
.port:  lodsb
        mov dl, al
        xor dh, dh
        lodsb
        out dx, al
        jmp .step
.end_of_step:
        mov ah, 00h
        int 18h
        jmp .step

.restore:
        mov ah, 0Ah
        mov al, 0
        int 18h
        mov ah, 0Eh
        xor dx, dx
        int 18h
        mov ah, 16h
        mov dx, 0E120h
        int 18h
        mov ah, 11h
        int 18h
        mov ah, 0Ch
        int 18h
        EXIT

; Waits until the text GDC has taken all that it was given.
fifo_empty:
        in al, 60h
        test al, 04h
        jz fifo_empty
        ret

%macro GDC 1-*
        db 1, %1, %0 - 1
%rep %0 - 1
%rotate 1
        db %1
%endrep
%endmacro

%macro PORT 2
        db 2, %1, %2
%endmacro

%macro AREA 3                           ; number, first cell, lines
        GDC 70h + 4 * (%1), (%2) & 0FFh, (%2) >> 8, ((%3) << 4) & 0FFh, (%3) >> 4
%endmacro

steps:
        GDC 4Bh, 0Fh, 00h, 7Bh
        AREA 0, 1280, 320
        AREA 1, 0, 80
        PORT 68h, 00h
        db 0
        PORT 70h, 1Eh
        PORT 72h, 11h
        PORT 74h, 10h
        GDC 4Bh, 13h, 00h, 9Bh
        AREA 0, 0, 400
        db 0
        PORT 70h, 00h
        PORT 72h, 0Fh
        PORT 74h, 10h
        GDC 4Bh, 0Fh, 00h, 7Bh
        PORT 68h, 01h
        db 0
        PORT 68h, 00h
        PORT 68h, 05h
        db 0
        PORT 68h, 04h
        GDC 47h, 160
        AREA 0, 5, 400
        db 0
        GDC 47h, 80
        AREA 0, 1600, 400
        GDC 49h, (1610 & 0FFh), (1610 >> 8)
        GDC 4Bh, 8Fh, 04h, (11 << 3) | 1
        db 0
        GDC 0Ch
        db 0
        GDC 0Dh
        db 0
        db 0FFh
