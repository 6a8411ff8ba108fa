; Turns the background from blue to red, once, when the beam has drawn as many lines as the word at `results` says.

%include "guest.inc"

RETRACE         equ     20h
LINE_BLANK      equ     40h

; WAIT_FOR status bit, jump that keeps waiting
%macro WAIT_FOR 2
%%poll: in      al, 60h
        test    al, %1
        %2      %%poll
%endmacro

        OUTB    6Ah, 01h                ; 16 colours
        OUTB    68h, 08h                ; 400 lines
        OUTB    0A2h, 0Dh               ; graphics on
        OUTB    0A8h, 0
        OUTB    0AEh, 15

        mov     cx, 3                   ; let the blue settle
.frame: WAIT_FOR RETRACE, jz
        WAIT_FOR RETRACE, jnz
        loop    .frame

        mov     cx, [results]
.line:  WAIT_FOR LINE_BLANK, jz
        WAIT_FOR LINE_BLANK, jnz
        loop    .line
        OUTB    0AEh, 0
        OUTB    0ACh, 15
        DONE
