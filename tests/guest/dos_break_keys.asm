; Under DOS: takes INT 23h and reads keys without echo until 'q', counting the breaks that DOS reports and the
; characters that it hands over.

        cpu     286
        org     100h

        mov     dx, on_break
        mov     ax, 2523h
        int     21h
        mov     dx, ready_text
        mov     ah, 09h
        int     21h
.next:
        mov     ah, 08h
        int     21h
        cmp     al, 'q'
        je      .done
        inc     word [chars]
        jmp     .next
.done:
        mov     dx, breaks_text
        mov     ah, 09h
        int     21h
        mov     ax, [breaks]
        call    print_number
        mov     dx, chars_text
        mov     ah, 09h
        int     21h
        mov     ax, [chars]
        call    print_number
        mov     dx, crlf
        mov     ah, 09h
        int     21h
        mov     ax, 4C00h
        int     21h

print_number:
        mov     bx, 10
        xor     cx, cx
.digit:
        xor     dx, dx
        div     bx
        push    dx
        inc     cx
        test    ax, ax
        jnz     .digit
.out:
        pop     dx
        add     dl, '0'
        mov     ah, 02h
        int     21h
        loop    .out
        ret

; Going on with the program is an IRET.
on_break:
        inc     word [cs:breaks]
        iret

ready_text:     db      "READY", 13, 10, "$"
breaks_text:    db      13, 10, "BREAKS=$"
chars_text:     db      " CHARS=$"
crlf:           db      13, 10, "$"
breaks:         dw      0
chars:          dw      0
