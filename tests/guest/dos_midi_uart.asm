; Under DOS: a player of the MPU-98II at E0D0h in UART mode, timed by the interval timer at 1 kHz (INT 08h,
; chained to the handler found there). Sixteen notes on channel 2, each for 200 ms, one every 250 ms, the
; note-offs as note-ons of velocity 0 in running status; each byte is written once the board is ready for
; it. Back in intelligent mode, prints NOTES=<notes played> BAD=<answers that were not what a driver expects>.

%include "dos.inc"
%include "mpu.inc"

NOTES           equ     16

start:
        UART_TIMED start_text

        mov     word [due], 1
        xor     bx, bx
.note:  mov     ax, [due]
        call    wait_for
        mov     al, 91h
        call    put
        mov     al, [pitches + bx]
        call    put
        mov     al, 100
        call    put
        mov     ax, [due]
        add     ax, 200
        call    wait_for
        mov     al, [pitches + bx]
        call    put
        mov     al, 0
        call    put
        inc     word [notes]
        add     word [due], 250
        inc     bx
        and     bx, 7
        cmp     word [notes], NOTES
        jb      .note

        UART_TIMER_BACK
        call    ready                   ; once the last message has gone out:
        in      al, dx
        cmp     al, 80h                 ; nothing to read, ready
        je      .idle
        inc     word [bad]
.idle:  mov     al, 0FFh                ; back to intelligent mode: acknowledged
        call    command
        mov     al, 0ADh                ; and it answers as such
        call    command
        call    get
        jnc     .answered
        inc     word [bad]
.answered:
        PRINT_COUNT notes_text, notes
        PRINT_COUNT bad_text, bad
        PRINT   crlf
        EXIT

        MPU_ROUTINES
        MPU_POLLED_COMMAND

        UART_TIMER_ROUTINE

        PRINT_NUMBER_ROUTINE

pitches:        db      69, 72, 76, 81, 64, 60, 67, 74
start_text:     db      "START", 13, 10, "$"
notes_text:     db      "NOTES=$"
bad_text:       db      " BAD=$"
crlf:           db      13, 10, "$"
due:            dw      0
notes:          dw      0
bad:            dw      0
