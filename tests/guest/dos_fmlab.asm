; Under DOS: the FM section of the PC-9801-86's OPNA at 188h beyond plain notes, played from a script timed on
; timer B (count 221: 35 x 288 microseconds, some 10 ms), polled with the interrupts off. With the board's
; extension on, each scene sounds on its own: a sine on one operator at each pan, the LFO's vibrato and
; tremolo, channel 3's operators each at its own frequency, the multiple, total levels, each algorithm with
; one operator keyed at a time, and decays under two key scalings.
; The test (tests/system/dos_fmlab_test.cpp) holds the same timeline. Prints "DONE" at the end.

%include "dos.inc"
%include "opn.inc"
%include "board86.inc"

        jmp     start

EXTENSION       equ     01h
TIMER_B         equ     221
TIMER_B_RUN     equ     0Ah             ; loaded, its flag enabled

; The script: three bytes a step.
OP_WRITE        equ     0               ; register, value
OP_WAIT         equ     1               ; -, ticks
OP_CONTROL      equ     2               ; -, bits of register 27h kept beside timer B's
OP_END          equ     3

%macro W 2
        db      OP_WRITE, %1, %2
%endmacro
%macro T 1
        db      OP_WAIT, 0, %1
%endmacro
%macro CONTROL 1
        db      OP_CONTROL, 0, %1
%endmacro

; Operator registers: S1, S3, S2, S4 at offsets 0, 4, 8, 0Ch.
S1      equ     0
S2      equ     8
S3      equ     4
S4      equ     0Ch

; VOICE ch, op: channel ch as algorithm 7 without feedback, every operator MUL 1, AR 31, no decay, RR 15,
; silent (TL 127) but operator op at TL 0.
%macro VOICE 2
%assign %%o 0
%rep 4
        W       30h + %%o + %1, 01h
        W       40h + %%o + %1, 7Fh
        W       50h + %%o + %1, 1Fh
        W       60h + %%o + %1, 00h
        W       70h + %%o + %1, 00h
        W       80h + %%o + %1, 0Fh
        W       90h + %%o + %1, 00h
%assign %%o %%o + 4
%endrep
        W       40h + %2 + %1, 00h
        W       0B0h + %1, 07h
        W       0B4h + %1, 0C0h
%endmacro

; PITCH ch, block, fnum
%macro PITCH 3
        W       0A4h + %1, ((%2) << 3) | ((%3) >> 8)
        W       0A0h + %1, (%3) & 0FFh
%endmacro

script:
        ; 1. A sine on S4 of channel 1 at each pan: both, left, right, neither. 4 x (30 + 5) ticks.
        VOICE   0, S4
        PITCH   0, 4, 1038
%assign pan 0
%rep 4
        W       0B4h, (0C0h << pan) & 0C0h | (pan == 2) * 40h
        W       28h, 80h
        T       30
        W       28h, 00h
        T       5
%assign pan pan + 1
%endrep
        ; 2. Vibrato: LFO at 3.98 Hz, PMS 7. 100 + 10 ticks.
        W       22h, 08h
        W       0B4h, 0C7h
        W       28h, 80h
        T       100
        W       28h, 00h
        T       10
        ; 3. Tremolo: AMS 3 with S4's AM on. 100 + 10 ticks.
        W       0B4h, 0F0h
        W       6Ch, 80h
        W       28h, 80h
        T       100
        W       28h, 00h
        T       10
        W       22h, 00h
        W       6Ch, 00h
        W       0B4h, 0C0h
        ; 4. Channel 3's special mode: S1 at A9h, S2 at AAh, S3 at A8h, S4 at A2h, each keyed alone.
        ; 4 x (25 + 5) ticks.
        VOICE   2, S4
        W       42h + S1, 00h
        W       42h + S2, 00h
        W       42h + S3, 00h
        CONTROL 40h
        W       0ADh, (4 << 3) | (600 >> 8)
        W       0A9h, 600 & 0FFh
        W       0AEh, (4 << 3) | (800 >> 8)
        W       0AAh, 800 & 0FFh
        W       0ACh, (4 << 3) | (1000 >> 8)
        W       0A8h, 1000 & 0FFh
        PITCH   2, 5, 700
%assign k 0
%rep 4
        W       28h, (10h << k) | 2
        T       25
        W       28h, 02h
        T       5
%assign k k + 1
%endrep
        CONTROL 00h
        ; 5. The multiple: S4 of channel 1 at MUL 0, 1, 3 and 15. 4 x (20 + 5) ticks.
        PITCH   0, 3, 600
%assign k 0
%rep 4
        W       3Ch, (k == 1) * 1 + (k == 2) * 3 + (k == 3) * 15
        W       28h, 80h
        T       20
        W       28h, 00h
        T       5
%assign k k + 1
%endrep
        W       3Ch, 01h
        ; 6. Total levels 0, 8, 16 and 32. 4 x (20 + 5) ticks.
        PITCH   0, 4, 1038
%assign k 0
%rep 4
        W       4Ch, (k == 1) * 8 + (k == 2) * 16 + (k == 3) * 32
        W       28h, 80h
        T       20
        W       28h, 00h
        T       5
%assign k k + 1
%endrep
        ; 7. Every algorithm with every operator at TL 0 and MUL 1, 2, 3, 5 (S1-S4), one operator keyed at a
        ; time. 8 x 4 x (12 + 3) ticks.
        PITCH   0, 3, 1000
        W       30h + S1, 01h
        W       30h + S2, 02h
        W       30h + S3, 03h
        W       30h + S4, 05h
        W       40h + S1, 00h
        W       40h + S2, 00h
        W       40h + S3, 00h
        W       40h + S4, 00h
%assign a 0
%rep 8
        W       0B0h, a
%assign k 0
%rep 4
        W       28h, 10h << k
        T       12
        W       28h, 00h
        T       3
%assign k k + 1
%endrep
%assign a a + 1
%endrep
        ; 8. Decay: S4 alone, D1R 13 to SL 15 (RR 15), at KS 0 and then KS 1. 2 x (80 + 10) ticks.
        VOICE   0, S4
        PITCH   0, 4, 1038
        W       6Ch, 0Dh
        W       8Ch, 0FFh
        W       5Ch, 1Fh
        W       28h, 80h
        T       80
        W       28h, 00h
        T       10
        W       5Ch, 5Fh
        W       28h, 80h
        T       80
        W       28h, 00h
        T       10
        db      OP_END, 0, 0

control:        db      0

        OPN_ROUTINES

; Waits for CX ticks of timer B, clearing its flag at each.
wait_ticks:
        mov     dx, OPN
.poll:  in      al, dx
        test    al, 02h
        jz      .poll
        mov     ah, [control]
        or      ah, TIMER_B_RUN | 20h
        mov     al, 27h
        call    opn
        loop    .poll
        ret

start:
        mov     dx, BOARD_MODE
        in      al, dx
        or      al, EXTENSION
        out     dx, al
        cli
        mov     ax, 3027h               ; timers stopped, flags cleared
        call    opn
        mov     ax, (TIMER_B << 8) | 26h
        call    opn
        mov     ax, ((TIMER_B_RUN | 30h) << 8) | 27h
        call    opn
        mov     si, script
.step:  lodsb
        mov     bl, al
        lodsw
        cmp     bl, OP_WRITE
        jne     .not_write
        call    opn
        jmp     .step
.not_write:
        cmp     bl, OP_WAIT
        jne     .not_wait
        xor     cx, cx
        mov     cl, ah
        call    wait_ticks
        jmp     .step
.not_wait:
        cmp     bl, OP_CONTROL
        jne     .end
        mov     [control], ah
        or      ah, TIMER_B_RUN | 30h
        mov     al, 27h
        call    opn
        jmp     .step
.end:
        mov     ax, 3027h
        call    opn
        sti
        PRINT   done
        EXIT

done:           db      "DONE", 13, 10, "$"
