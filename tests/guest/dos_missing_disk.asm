; Under DOS: takes INT 24h and opens a file on B:, where no disk is. The handler asks for a retry the first
; time and fails the call the second. Prints what the handler was told and what the open returned.

%include "dos.inc"

        SET_VECTOR 24h, on_critical
        mov     ax, 3D00h
        mov     dx, file_name
        int     21h
        mov     [result], ax
        mov     al, 'N'
        jnc     .carry
        mov     al, 'C'
.carry:
        mov     [carry], al

        mov     dx, calls_text
        call    print
        mov     ax, [calls]
        call    print_hex_word
        mov     dx, ax_text
        call    print
        mov     ax, [told_ax]
        call    print_hex_word
        mov     dx, di_text
        call    print
        mov     ax, [told_di]
        call    print_hex_word
        mov     dx, result_text
        call    print
        mov     ax, [result]
        call    print_hex_word
        mov     dl, [carry]
        mov     ah, 02h
        int     21h
        mov     dx, crlf
        call    print
        EXIT

        PRINT_ROUTINE
        PRINT_HEX_ROUTINE

on_critical:
        inc     word [cs:calls]
        mov     [cs:told_ax], ax
        mov     [cs:told_di], di
        mov     al, 1                   ; retry
        cmp     word [cs:calls], 2
        jb      .answer
        mov     al, 3                   ; fail
.answer:
        iret

file_name:      db      "B:\X.TXT", 0
calls_text:     db      "CALLS=$"
ax_text:        db      " AX=$"
di_text:        db      " DI=$"
result_text:    db      " RESULT=$"
crlf:           db      13, 10, "$"
calls:          dw      0
told_ax:        dw      0
told_di:        dw      0
result:         dw      0
carry:          db      0
