; Under DOS: calibrates a delay loop against the timer tick as games do. Runs the timer at 100 Hz with a
; handler of its own and counts the passes of a loop of 100 LOOPs that fit into ten ticks; then times 1000
; writes to the wait port 5Fh by the ARTIC counter. Prints PASSES=<passes> WAIT=<ARTIC ticks>, and puts the
; timer and its vector back.

%include "dos.inc"

RATE    equ     100
TICKS   equ     10
INNER   equ     100
WAITS   equ     1000

start:
        GET_VECTOR 08h, old08
        SET_VECTOR 08h, on_timer
        TIMER_RATE RATE, old_mask

        ; From one tick to the tenth after it.
        mov     bx, [ticks]
.first:
        cmp     [ticks], bx
        je      .first
        mov     bx, [ticks]
        add     bx, TICKS
        xor     si, si
.pass:
        mov     cx, INNER
        loop    $
        inc     si
        cmp     [ticks], bx
        jb      .pass
        mov     [passes], si

        cli
        in      ax, 5Ch
        mov     [first_tick], ax
        mov     cx, WAITS
.wait:
        out     5Fh, al
        loop    .wait
        in      ax, 5Ch
        mov     [last_tick], ax
        sti

        TIMER_BACK old_mask
        RESTORE_VECTOR 08h, old08

        PRINT_COUNT passes_text, passes
        PRINT   wait_text
        mov     ax, [last_tick]
        sub     ax, [first_tick]
        call    print_number
        PRINT   crlf
        EXIT

on_timer:
        COUNT_AND_RETURN ticks

        PRINT_NUMBER_ROUTINE

passes_text:    db      "PASSES=$"
wait_text:      db      " WAIT=$"
crlf:           db      13, 10, "$"

old08:          dd      0
old_mask:       db      0
ticks:          dw      0
passes:         dw      0
first_tick:     dw      0
last_tick:      dw      0
