; Under DOS: a score for the built-in synthesizer as a MIDI file's player sends it, through the MPU-98II at
; E0D0h in UART mode, timed by the interval timer at 1 kHz (INT 08h, chained to the handler found there).
; Each event of the table `score` is sent at its millisecond, each byte once the board is ready for it: the
; resets, bank select and program changes, notes on several channels and the drums, volume, expression, pan,
; the pedal, the bend range and bends, modulation, the channel modes, running status, note-ons of velocity 0,
; and more notes than there are voices. The times below are counted from the first event, which comes at
; 20 ms. Back in intelligent mode, prints EVENTS=<events sent> BAD=<answers that were not what a driver
; expects>.

%include "dos.inc"
%include "mpu.inc"

FIRST           equ     20

; EVENT ms, bytes...: the bytes, sent FIRST + ms milliseconds after the start.
%macro EVENT 2+
        dw      FIRST + (%1)
        db      %%end - %%start
%%start:
        db      %2
%%end:
%endmacro

start:
        UART_TIMED start_text

        mov     si, score
.event: lodsw
        cmp     ax, 0FFFFh
        je      .played
        call    wait_for
        lodsb
        xor     cx, cx
        mov     cl, al
.byte:  lodsb
        call    put
        loop    .byte
        inc     word [events]
        jmp     .event

.played:
        UART_TIMER_BACK
        call    ready
        mov     al, 0FFh                ; back to intelligent mode: acknowledged
        call    command
        PRINT_COUNT events_text, events
        PRINT_COUNT bad_text, bad
        PRINT   crlf
        EXIT

        MPU_ROUTINES
        MPU_POLLED_COMMAND

        UART_TIMER_ROUTINE

        PRINT_NUMBER_ROUTINE

; Channel 1 plays program 0, channel 2 program 1 of bank 8, channel 10 the drums.
score:
        EVENT   0, 0F0h, 7Eh, 7Fh, 09h, 01h, 0F7h, 0C0h, 0, 0B1h, 0, 8, 32, 0, 0C1h, 1
        EVENT   0, 90h, 69, 127, 91h, 64, 100, 99h, 36, 127
        EVENT   500, 0B0h, 7, 64, 0B1h, 11, 64
        EVENT   1000, 0B0h, 10, 32, 90h, 69, 0, 69, 127, 0B1h, 10, 127, 91h, 64, 0, 64, 100
        EVENT   1500, 0B0h, 64, 127
        EVENT   1600, 80h, 69, 64, 81h, 64, 64
        EVENT   2000, 0B0h, 64, 0
        EVENT   2300, 0B0h, 10, 64, 101, 0, 100, 0, 6, 12, 38, 0, 90h, 69, 127, 0E0h, 0, 60h
        EVENT   2700, 0E0h, 0, 20h, 0B0h, 1, 127
        EVENT   3100, 0B0h, 121, 0
        EVENT   3500, 0B0h, 123, 0
        EVENT   3700, 0C0h, 5, 90h, 71, 127, 0C0h, 0, 90h, 69, 127, 91h, 64, 100
        EVENT   3900, 0B0h, 120, 0
        EVENT   4000, 0B1h, 123, 0
        ; Twenty-four keys held, and a twenty-fifth.
        EVENT   4200, 90h, 33, 12, 36, 12, 39, 12, 42, 12, 45, 12, 48, 12, 51, 12, 54, 12, 57, 12, \
                60, 12, 63, 12, 66, 12, 69, 12, 72, 12, 75, 12, 78, 12, 81, 12, 84, 12, \
                87, 12, 90, 12, 93, 12, 96, 12, 99, 12, 102, 12, 105, 12
        EVENT   4800, 80h, 33, 0, 90h, 108, 12, 111, 12
        EVENT   5400, 0F0h, 41h, 10h, 42h, 12h, 40h, 00h, 7Fh, 00h, 41h, 0F7h
        EVENT   5600, 90h, 69, 127, 91h, 64, 127
        EVENT   6000, 0F0h, 7Eh, 7Fh, 09h, 01h, 0F7h
        EVENT   6300, 0B0h, 123, 0
        dw      0FFFFh

start_text:     db      "START", 13, 10, "$"
events_text:    db      "EVENTS=$"
bad_text:       db      " BAD=$"
crlf:           db      13, 10, "$"
events:         dw      0
bad:            dw      0
