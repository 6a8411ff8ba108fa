; Under DOS: compares two files byte for byte, as FC /B would: FCMP first second prints SAME and the length,
; or DIFFER AT and the offset of the first byte that differs (the shorter one's length when one ends early),
; or OPEN FAILED.

%include "dos.inc"

BLOCK   equ     4096

        mov     si, 81h
        mov     di, first
        call    take_name
        mov     di, second
        call    take_name
        mov     dx, first
        call    open
        mov     [handle1], ax
        mov     dx, second
        call    open
        mov     [handle2], ax
.block:
        mov     bx, [handle1]
        mov     dx, buffer1
        call    read
        mov     bp, ax
        mov     bx, [handle2]
        mov     dx, buffer2
        call    read
        mov     cx, bp
        cmp     ax, bp
        jae     .shorter
        mov     cx, ax
.shorter:
        xor     bx, bx
.byte:  cmp     bx, cx
        jae     .compared
        mov     dl, [buffer1 + bx]
        cmp     dl, [buffer2 + bx]
        jne     .differ
        inc     bx
        jmp     .byte
.compared:
        cmp     ax, bp
        jne     .differ
        add     [done], bx
        adc     word [done + 2], 0
        cmp     bp, BLOCK
        je      .block
        PRINT   same_text
        jmp     .number
.differ:
        add     [done], bx
        adc     word [done + 2], 0
        PRINT   differ_text
.number:
        mov     ax, [done]
        mov     dx, [done + 2]
        call    print_long
        PRINT   crlf
        EXIT

; The next name on the command line at SI, to DI, ending in 0.
take_name:
        lodsb
        cmp     al, ' '
        je      take_name
.char:  cmp     al, ' '
        je      .end
        cmp     al, 13
        je      .end
        stosb
        lodsb
        jmp     .char
.end:   mov     byte [di], 0
        ret

open:
        mov     ax, 3D00h
        int     21h
        jnc     .done
        PRINT   open_text
        EXIT
.done:  ret

read:
        mov     cx, BLOCK
        mov     ah, 3Fh
        int     21h
        jnc     .done
        xor     ax, ax
.done:  ret

; DX:AX in decimal.
print_long:
        xor     cx, cx
.digit: push    ax
        mov     ax, dx
        xor     dx, dx
        mov     bx, 10
        div     bx
        mov     di, ax
        pop     ax
        div     bx
        push    dx
        inc     cx
        mov     dx, di
        mov     bx, ax
        or      bx, dx
        jnz     .digit
.out:   pop     dx
        add     dl, '0'
        mov     ah, 02h
        int     21h
        loop    .out
        ret

same_text:      db      "SAME $"
differ_text:    db      "DIFFER AT $"
open_text:      db      "OPEN FAILED", 13, 10, "$"
crlf:           db      13, 10, "$"
done:           dd      0
handle1:        dw      0
handle2:        dw      0
first:          times 64 db 0
second:         times 64 db 0
buffer1:        times BLOCK db 0
buffer2:        times BLOCK db 0
