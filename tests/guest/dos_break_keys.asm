; Under DOS: takes INT 23h and reads keys without echo until 'q', counting the breaks that DOS reports and the
; characters that it hands over.

%include "dos.inc"

        SET_VECTOR 23h, on_break
        PRINT   ready_text
.next:
        mov     ah, 08h
        int     21h
        cmp     al, 'q'
        je      .done
        inc     word [chars]
        jmp     .next
.done:
        PRINT   breaks_text
        mov     ax, [breaks]
        call    print_number
        PRINT   chars_text
        mov     ax, [chars]
        call    print_number
        PRINT   crlf
        EXIT

        PRINT_NUMBER_ROUTINE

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
