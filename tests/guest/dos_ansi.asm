; Under DOS: the escape sequences of the console, and Shift-JIS text at the screen's edges, in stages. Each
; stage is printed a way of its own, in turn through INT 21h AH=09h, byte by byte through AH=02h, through AH=40h
; to handle 1 and byte by byte through INT 29h, and the program then waits for the test's signal. With the
; letter F on its command line it prints every stage through AH=40h to handle 1 at once, for a file.

%include "dos.inc"

        FIRST_LETTER
        and     al, 0DFh
        mov     [to_file], al
        BORROW_SIGNAL saved_signal
        mov     si, stages
        xor     bp, bp                  ; the way of the stage
.stage: lodsw
        test    ax, ax
        jz      .done
        push    si
        mov     si, ax
        cmp     byte [to_file], 'F'
        je      .handle
        mov     bx, bp
        and     bx, 3
        add     bx, bx
        call    [ways + bx]
        call    wait_signal
        jmp     .next
.handle:
        call    by_handle
.next:  inc     bp
        pop     si
        jmp     .stage
.done:
        SIGNAL_BACK saved_signal
        EXIT

; Each prints the string at SI, which ends in '$'.
by_string:
        mov     dx, si
        mov     ah, 09h
        int     21h
        ret

by_byte:
        lodsb
        cmp     al, '$'
        je      .done
        mov     dl, al
        mov     ah, 02h
        int     21h
        jmp     by_byte
.done:  ret

by_handle:
        mov     dx, si
        mov     di, si
        mov     al, '$'
        mov     cx, 0FFFFh
        push    ds
        pop     es
        repne   scasb
        mov     cx, di
        sub     cx, dx
        dec     cx
        mov     bx, 1
        mov     ah, 40h
        int     21h
        ret

by_fast:
        lodsb
        cmp     al, '$'
        je      .done
        int     29h
        jmp     by_fast
.done:  ret

WAIT_SIGNAL_ROUTINE

%define ESC 1Bh
s0:     db      ESC, '[2J', ESC, '[5;10HX$'
s1:     db      'a', ESC, '[2Ab', ESC, '[3Bc', ESC, '[4Cd', ESC, '[2De$'
s2:     db      ESC, '[s', ESC, '[20;1Hfar', ESC, '[uback$'
s3:     db      ESC, '[10;1H', 'ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ', ESC, '[10;20H', ESC, '[K$'
s4:     db      ESC, '[12;1H', ESC, '[7mR', ESC, '[0m', ESC, '[5mB', ESC, '[0m', ESC, '[4mU', ESC, '[0m'
        db      ESC, '[8mS', ESC, '[0m', ESC, '[30m0', ESC, '[31m1', ESC, '[32m2', ESC, '[33m3'
        db      ESC, '[34m4', ESC, '[35m5', ESC, '[36m6', ESC, '[37m7', ESC, '[41mr', ESC, '[44mb'
        db      ESC, '[0m', ESC, '[5;4;7;32mm', ESC, '[mn$'
s5:     db      ESC, '[>1h$'
s6:     db      ESC, '[>1l', ESC, '[>5h$'
s7:     db      ESC, '[>5l', ESC, '[>3h', 'twenty$'
s8:     db      ESC, '[>3l', ESC, '[2J', ESC, '[24;80H', 8Ah, 0BFh, 'k', ESC, '[24;79H', 8Eh, 9Ah, 'j$'
s9:     db      ESC, '[3;1H', 13, 9, 'A', 13, 10, 'ab', 9, 'C', 13, 10, 'abcdef', 13, 'XY', 13, 10
        db      'L', 8, 'M', 8Ah, 0BFh, 8, 8, 'K', 7, '$'
s10:    db      ESC, '[>1h', ESC, '[25;80H', 8Ah, 0BFh, 'q$'
s11:    db      ESC, '[>1l', ESC, '[2J', ESC, '[1;78H', 8Ah, 0BFh, 8Eh, 9Ah, 'w', 13, 10, '$'
stages: dw      s0, s1, s2, s3, s4, s5, s6, s7, s8, s9, s10, s11, 0
ways:   dw      by_string, by_byte, by_handle, by_fast

to_file: db     0
saved_signal: dd 0
