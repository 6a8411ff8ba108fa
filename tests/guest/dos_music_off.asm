; Under DOS: stops the resident music driver through INT 61h, frees it, and prints its counts.

%include "dos.inc"

        xor     ax, ax
        mov     es, ax
        les     bx, [es:61h * 4]
        cmp     word [es:bx - 2], "MU"
        jne     .none
        mov     ah, 1
        int     61h
        push    bx
        push    ax
        mov     es, cx
        mov     ah, 49h
        int     21h
        PRINT   ticks_text
        pop     ax
        call    print_number
        PRINT   missing_text
        pop     ax
        call    print_number
        mov     dx, crlf
        jmp     .print
.none:
        mov     dx, none_text
.print:
        mov     ah, 09h
        int     21h
        EXIT

        PRINT_NUMBER_ROUTINE

ticks_text:     db      "TICKS=$"
missing_text:   db      " NOFLAG=$"
none_text:      db      "NOTHING RESIDENT"
crlf:           db      13, 10, "$"
