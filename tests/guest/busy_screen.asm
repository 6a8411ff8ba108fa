; Never rests: sounds the beeper, and in every frame fills the text screen with the next letter.

%include "guest.inc"

CELLS           equ     80 * 25
ATTRIBUTES      equ     2000h
REVERSE_GREEN   equ     85h
GDC_VSYNC       equ     20h

        OUTB    77h, 76h                ; timer 1: a square wave of about 1 kHz
        OUTB    73h, 9Ah
        OUTB    73h, 09h
        OUTB    37h, 06h                ; beeper on
        OUTB    62h, 0Dh                ; text display on

        push    0A000h
        pop     es
        cld
        mov     di, ATTRIBUTES
        mov     ax, REVERSE_GREEN
        mov     cx, CELLS
        rep     stosw

        xor     bx, bx
frame:  inc     bx
        mov     ax, bx
        and     ax, 0Fh
        add     al, 'A'
        xor     di, di
        mov     cx, CELLS
        rep     stosw
.display:
        in      al, 60h
        test    al, GDC_VSYNC
        jz      .display
.retrace:
        in      al, 60h
        test    al, GDC_VSYNC
        jnz     .retrace
        jmp     frame
