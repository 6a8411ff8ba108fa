; Under DOS, as a program that sets the memory switches does: writes memory switch 3 (its bits 0-2 the size
; of main memory) first without the write permit of port 68h, which must leave it, then with it. Prints
; "SW3 LOCKED=xx WRITTEN=xx": the switch after each write.

%include "dos.inc"

SWITCH_3        equ     3FE2h + 2 * 4
NEW_SWITCH_3    equ     03h             ; 512 KB

start:
        push    0A000h
        pop     es
        mov     byte [es:SWITCH_3], NEW_SWITCH_3
        mov     al, [es:SWITCH_3]
        mov     [locked], al
        mov     al, 0Dh                 ; the switches may be written
        out     68h, al
        mov     byte [es:SWITCH_3], NEW_SWITCH_3
        mov     al, 0Ch
        out     68h, al
        mov     al, [es:SWITCH_3]
        mov     [written], al

        PRINT   locked_text
        mov     al, [locked]
        call    print_hex_byte
        PRINT   written_text
        mov     al, [written]
        call    print_hex_byte
        PRINT   crlf
        EXIT

        PRINT_HEX_ROUTINE

locked_text:    db      "SW3 LOCKED=$"
written_text:   db      " WRITTEN=$"
crlf:           db      13, 10, "$"
locked:         db      0
written:        db      0
