; Under DOS: a long string compare that no interrupt breaks into, and a HLT right behind it, over and over,
; with the timer at 1 kHz. The compare (REPE SCASW over 64 KB of zeros) outlasts a frame, so the timer's
; request comes in while it runs and is taken between it and the HLT: the handler returns to the HLT, which
; then waits for the next tick. After ROUNDS rounds it prints ROUNDS=<rounds> TICKS=<ticks> and lets go.

%include "dos.inc"

ROUNDS  equ     24

start:
        ; The 64 KB behind the program are DOS's to give it: zeros there.
        mov     ax, cs
        add     ax, 1000h
        mov     [zeros], ax
        mov     es, ax
        xor     di, di
        xor     ax, ax
        mov     cx, 8000h
        cld
        rep     stosw
        HOOK_VECTOR 08h, on_timer, old08
        TIMER_RATE 1000, old_mask
.round:
        mov     es, [zeros]
        xor     di, di
        xor     ax, ax
        mov     cx, 8000h
        repe    scasw
        hlt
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
zeros:          dw      0
