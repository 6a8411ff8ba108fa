; Under DOS: hooks INT 08h and INT 09h through DOS, chaining to the handlers found there, runs the system timer
; at 1 kHz, reads a line typed by the test, then counts timer ticks over two seconds of DOS's own clock. Puts
; everything back and says what it found.

%include "dos.inc"

RATE    equ     1000

start:
        HOOK_VECTOR 08h, on_timer, old08
        HOOK_VECTOR 09h, on_key, old09
        push    ds
        pop     es
        TIMER_RATE RATE, old_mask

        PRINT   ready_text
        mov     dx, line
        mov     ah, 0Ah
        int     21h

        ; Two seconds of DOS's clock, from the start of one second to the start of the third after it.
        call    next_second
        mov     ax, [ticks]
        mov     [ticks_at_start], ax
        call    next_second
        call    next_second
        mov     ax, [ticks]
        sub     ax, [ticks_at_start]
        mov     [ticks_in_two], ax
        mov     ax, [keys]              ; RETURN has come up by now too
        mov     [keys_for_line], ax

        ; Everything back: the rate that the BIOS leaves (mode 3, full count), the mask, the vectors.
        TIMER_BACK old_mask
        RESTORE_VECTOR 08h, old08
        RESTORE_VECTOR 09h, old09

        PRINT   crlf
        PRINT   ticks_text
        mov     ax, [ticks_in_two]
        call    print_number
        PRINT   keys_text
        mov     ax, [keys_for_line]
        call    print_number
        PRINT   line_text
        xor     bx, bx
        mov     bl, [line + 1]
        mov     byte [line + 2 + bx], '$'
        PRINT   line + 2
        PRINT   crlf
        EXIT

; Waits until DOS's seconds change.
next_second:
        mov     ah, 2Ch
        int     21h
        mov     bl, dh
.wait:
        mov     ah, 2Ch
        int     21h
        cmp     dh, bl
        je      .wait
        ret

        PRINT_NUMBER_ROUTINE

on_timer:
        COUNT_AND_GO_ON ticks, old08

on_key:
        COUNT_AND_GO_ON keys, old09

ready_text:     db      "READY", 13, 10, "$"
ticks_text:     db      "TICKS=$"
keys_text:      db      " KEYS=$"
line_text:      db      " LINE=$"
crlf:           db      13, 10, "$"

old08:          dd      0
old09:          dd      0
old_mask:       db      0
ticks:          dw      0
keys:           dw      0
keys_for_line:  dw      0
ticks_at_start: dw      0
ticks_in_two:   dw      0
line:           db      60, 0
                times 62 db 0
