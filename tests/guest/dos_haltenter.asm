; Under DOS: a long instruction that no interrupt breaks into, and a HLT right behind it, over and over, with
; the timer fast enough that the processor is busy for most of each tick. ENTER with 31 levels copies 30 frame
; pointers in one instruction, about 130 clocks, so that a frame often ends inside it, with the timer's request
; coming in while it runs, to be taken between it and the HLT: the handler returns to the HLT, which then waits
; for the next tick. After ROUNDS rounds it prints ROUNDS=<rounds> TICKS=<ticks> and lets go.

%include "dos.inc"

ROUNDS  equ     24000

start:
        mov     bp, sp                  ; the frame pointers that ENTER copies lie on the stack
        HOOK_VECTOR 08h, on_timer, old08
        TIMER_RATE 20000, old_mask
.round:
        enter   0, 31
        hlt
        leave
        inc     word [rounds]
        cmp     word [rounds], ROUNDS
        jb      .round
        TIMER_BACK old_mask
        RESTORE_VECTOR 08h, old08
        PRINT_COUNT rounds_text, rounds
        PRINT_COUNT ticks_text, ticks
        PRINT   crlf
        EXIT

on_timer:
        COUNT_AND_RETURN ticks

        PRINT_NUMBER_ROUTINE

rounds_text:    db      "ROUNDS=$"
ticks_text:     db      " TICKS=$"
crlf:           db      13, 10, "$"

old08:          dd      0
old_mask:       db      0
rounds:         dw      0
ticks:          dw      0
