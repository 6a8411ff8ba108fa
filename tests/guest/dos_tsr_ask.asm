; Under DOS: once no key is held, asks the resident counter for its counts through INT 60h, letting it go,
; and prints them.

%include "dos.inc"

        xor     ax, ax
        mov     es, ax
.held:
        mov     di, 052Ah               ; the BIOS's bitmap of the keys held
        mov     cx, 8
        xor     ax, ax
        repe    scasw
        jne     .held

        ; The counter marks its handler.
        les     bx, [es:60h * 4]
        cmp     word [es:bx - 2], "TC"
        jne     .none
        mov     ah, 1
        int     60h
        push    bx
        push    ax
        PRINT   ticks_text
        pop     ax
        call    print_number
        PRINT   keys_text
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
keys_text:      db      " KEYS=$"
none_text:      db      "NOTHING RESIDENT"
crlf:           db      13, 10, "$"
