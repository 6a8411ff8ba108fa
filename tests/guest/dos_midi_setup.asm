; Under DOS: a player of the MPU-98II in UART mode that sets the synthesizer up as a song does, and plays
; notes through each setting: GS reset, volume, expression, pan, bank and program, the bend range by RPN 0
; and the null RPN after it, bends, GS master volume, a GS drum part, mono mode, the pedal, an NRPN's data
; entry, all notes off, the drum channel, and running status throughout. Its bytes go out one at a time, each
; after a gap of its own (timed by the interval timer at 1 kHz, INT 08h chained), so that a save may fall
; between the bytes of any message. Back in intelligent mode, prints BYTES=<bytes sent> BAD=<answers that were
; not what a driver expects>.

%include "dos.inc"
%include "mpu.inc"

start:
        UART_TIMED start_text

        mov     si, score
.next:  lodsb                           ; the gap before the byte, in ms
        cmp     al, 0FFh
        je      .over
        xor     ah, ah
        add     [due], ax
        mov     ax, [due]
.wait:  cmp     [ticks], ax
        jb      .wait
        lodsb
        call    put
        inc     word [sent]
        jmp     .next

.over:  UART_TIMER_BACK
        call    ready
        mov     al, 0FFh                ; back to intelligent mode: acknowledged
        call    command
        PRINT_COUNT bytes_text, sent
        PRINT_COUNT bad_text, bad
        PRINT   crlf
        EXIT

        MPU_ROUTINES
        MPU_POLLED_COMMAND

        UART_TIMER_ROUTINE

        PRINT_NUMBER_ROUTINE

; Each byte behind its gap. S: the gap between the bytes of a message; N: how long a note sounds. A drum
; sounds its sample out whatever its note-off.
S       equ     40
N       equ     170
%macro  BYTES 1-*
%rep    %0
        db      S, %1
%rotate 1
%endrep
%endmacro
%macro  PAUSE 0                         ; a second of active sensing, which changes nothing
%rep    4
        db      250, 0FEh
%endrep
%endmacro

score:
        BYTES   0F0h, 41h, 10h, 42h, 12h, 40h, 00h, 7Fh, 00h, 41h, 0F7h         ; GS reset
        BYTES   0B1h, 7, 100, 11, 110, 10, 30, 0, 0, 32, 0                      ; volume, expression, pan, bank
        BYTES   0C1h, 0
        BYTES   0B1h, 101, 0, 100, 0, 6, 12, 101, 127, 100, 127                 ; range 12, then the null RPN
        BYTES   91h, 69, 100
        db      N, 69, S, 0                                                     ; off in running status
        BYTES   0E1h, 0, 30h                                                    ; three semitones down
        BYTES   91h, 72, 100
        db      N, 72, S, 0
        BYTES   76, 100
        db      N, 76, S, 0
        BYTES   0B1h, 6, 2                                                      ; ignored: the null RPN
        BYTES   91h, 69, 100
        db      N, 69, S, 0
        BYTES   0F0h, 41h, 10h, 42h, 12h, 40h, 00h, 04h, 60h, 5Ch, 0F7h        ; GS master volume
        BYTES   91h, 74, 100
        db      N, 74, S, 0
        BYTES   0B1h, 126, 1                                                    ; mono
        BYTES   91h, 64, 100
        db      N, 67, S, 100                                                   ; cuts the one before
        db      N, 64, S, 0, S, 67, S, 0
        BYTES   0B1h, 64, 127                                                   ; the pedal holds
        BYTES   91h, 71, 100
        db      S, 71, S, 0
        db      N, 0B1h, S, 64, S, 0
        BYTES   0B1h, 99, 1, 98, 8, 6, 40h                                      ; an NRPN: no bend range
        BYTES   0E1h, 0, 20h                                                    ; six semitones down
        BYTES   91h, 69, 100
        db      N, 69, S, 0
        BYTES   0B1h, 123, 0                                                    ; all notes off keeps the rest
        BYTES   91h, 79, 100
        db      N, 79, S, 0
        BYTES   0F0h, 41h, 10h, 42h, 12h, 40h, 12h, 01h, 05h, 28h, 0F7h        ; program 5 on channel 2
        BYTES   91h, 69, 100                                                    ; nothing there: silence
        db      N, 69, S, 0
        BYTES   0C1h, 0
        BYTES   91h, 67, 100
        db      N, 67, S, 0
        BYTES   0B1h, 121, 0                                                    ; reset controllers
        BYTES   91h, 69, 100
        db      N, 69, S, 0
        BYTES   0F0h, 41h, 10h, 42h, 12h, 40h, 13h, 15h, 01h, 17h, 0F7h        ; channel 3 plays drums
        BYTES   92h, 60, 100                                                    ; no drum there: silence
        db      N, 60, S, 0
        BYTES   92h, 69, 100                                                    ; the drum at its own pitch
        db      N, 69, S, 0
        PAUSE                                                                   ; while it sounds out
        BYTES   99h, 69, 100                                                    ; the drum channel
        db      N, 69, S, 0
        PAUSE
        db      0FFh

start_text:     db      "START", 13, 10, "$"
bytes_text:     db      "BYTES=$"
bad_text:       db      " BAD=$"
crlf:           db      13, 10, "$"
due:            dw      0
sent:           dw      0
bad:            dw      0
