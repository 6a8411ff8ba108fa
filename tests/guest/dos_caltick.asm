; Under DOS: counts the timer's ticks at 100 Hz over SECONDS seconds of DOS's clock (INT 21h AH=2Ch, which
; reads the calendar), from one change of its second to another, and prints TICKS=<ticks>.

%include "dos.inc"

SECONDS         equ     600

start:
        HOOK_VECTOR 08h, on_timer, old08
        TIMER_RATE 100, old_mask
        mov     ah, 2Ch
        int     21h
        mov     [second], dh
        call    wait_for_next_second
        cli
        mov     ax, [ticks]
        sti
        mov     [start_ticks], ax
        mov     cx, SECONDS
.count:
        push    cx
        call    wait_for_next_second
        pop     cx
        loop    .count
        cli
        mov     ax, [ticks]
        sti
        sub     ax, [start_ticks]
        push    ax
        TIMER_BACK old_mask
        RESTORE_VECTOR 08h, old08
        PRINT   ticks_text
        pop     ax
        call    print_number
        PRINT   crlf
        EXIT

; Waits, an interrupt at a time, until DOS's second is another than the byte `second` holds.
wait_for_next_second:
        hlt
        mov     ah, 2Ch
        int     21h
        cmp     dh, [second]
        je      wait_for_next_second
        mov     [second], dh
        ret

on_timer:
        COUNT_AND_GO_ON ticks, old08

        PRINT_NUMBER_ROUTINE

old08:          dd      0
old_mask:       db      0
ticks:          dw      0
start_ticks:    dw      0
second:         db      0
ticks_text:     db      "TICKS=$"
crlf:           db      13, 10, "$"
