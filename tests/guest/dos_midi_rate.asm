; Under DOS: how fast the MPU-98II at E0D0h takes MIDI bytes in UART mode, timed by the interval timer at
; 1 kHz (INT 08h, chained to the handler found there). 300 note-offs (note-ons of velocity 0) are written
; each with its status byte, 900 bytes, and then 300 more in running status, 601 bytes, each byte once the
; board is ready for it. Prints FULL=<ms for the first> RUN=<ms for the second> BAD=<answers that were not
; what a driver expects>.

%include "dos.inc"
%include "mpu.inc"

MESSAGES        equ     300

start:
        UART_TIMED

        call    tick_edge
        mov     cx, MESSAGES
.full:  mov     al, 90h
        call    put
        call    pair
        loop    .full
        call    ready
        mov     ax, [ticks]
        sub     ax, [begun]
        mov     [full], ax

        call    tick_edge
        mov     al, 90h
        call    put
        mov     cx, MESSAGES
.run:   call    pair
        loop    .run
        call    ready
        mov     ax, [ticks]
        sub     ax, [begun]
        mov     [run], ax

        UART_TIMER_BACK
        mov     al, 0FFh                ; back to intelligent mode: acknowledged
        call    command
        PRINT_COUNT full_text, full
        PRINT_COUNT run_text, run
        PRINT_COUNT bad_text, bad
        PRINT   crlf
        EXIT

; Waits for the next millisecond to begin, and keeps its count in `begun`.
tick_edge:
        mov     ax, [ticks]
.wait:  cmp     [ticks], ax
        je      .wait
        mov     ax, [ticks]
        mov     [begun], ax
        ret

; The data bytes of a note-off: a note of CL's low bits, velocity 0.
pair:   mov     al, cl
        and     al, 7Fh
        call    put
        xor     al, al
        call    put
        ret

        MPU_ROUTINES
        MPU_POLLED_COMMAND

        UART_TIMER_ROUTINE

        PRINT_NUMBER_ROUTINE

full_text:      db      "FULL=$"
run_text:       db      " RUN=$"
bad_text:       db      " BAD=$"
crlf:           db      13, 10, "$"
begun:          dw      0
full:           dw      0
run:            dw      0
bad:            dw      0
