; Under DOS: a player of SSG effects on the OPN or OPNA at 188h, timed by the interval timer at 1 kHz. Its
; script is register writes and waits: fixed levels, tone periods from end to end, the sixteen envelope
; shapes, shapes rewritten while they run, the noise, every setting of the mixer, the envelope as a wave and
; the noise over tones too high to hear. It puts the timer and the chip back and says DONE.

%include "dos.inc"
%include "opn.inc"

RATE            equ     1000
WAIT_OP         equ     0FFh
END_OP          equ     0FEh

start:
        HOOK_VECTOR 08h, on_timer, old08
        TIMER_RATE RATE, old_mask
        mov     si, script
.next:  lodsb
        cmp     al, END_OP
        je      .done
        cmp     al, WAIT_OP
        je      .wait
        mov     ah, al
        lodsb
        xchg    al, ah
        call    opn
        jmp     .next
.wait:  lodsw
        add     ax, [ticks]
.until: sti
        hlt
        cmp     ax, [ticks]
        jne     .until
        jmp     .next

.done:  TIMER_BACK old_mask
        RESTORE_VECTOR 08h, old08
        PRINT   done_text
        EXIT

        OPN_ROUTINES

on_timer:
        COUNT_AND_GO_ON ticks, old08

%macro WAIT 1
        db      WAIT_OP
        dw      %1
%endmacro

%macro SILENCE 1
        db      7, 0BFh, 8, 0, 9, 0, 10, 0
        WAIT    %1
%endmacro

%macro TONE_A 1
        db      0, (%1) & 0FFh, 1, (%1) >> 8
%endmacro

; The test holds the same script.
script:
        ; Channel A's tone at 1 kHz on the levels from 15 down to 0, 40 ms each.
        TONE_A  125
        db      7, 0BEh
%assign v 15
%rep 16
        db      8, v
        WAIT    40
%assign v v - 1
%endrep
        SILENCE 60

        ; Periods from the longest down, at level 15, 250 ms each; then 0 for 200 ms.
%assign n 0
%rep 8
  %if n == 0
    %assign p 4095
  %elif n == 1
    %assign p 3000
  %elif n == 2
    %assign p 2000
  %elif n == 3
    %assign p 1000
  %elif n == 4
    %assign p 284
  %elif n == 5
    %assign p 100
  %elif n == 6
    %assign p 10
  %else
    %assign p 0
  %endif
        TONE_A  p
        db      8, 15, 7, 0BEh
  %if n < 7
        WAIT    250
  %else
        WAIT    200
  %endif
%assign n n + 1
%endrep
        SILENCE 60

        ; The sixteen shapes on a 2.5 kHz tone, each step 500 counts (4 ms): 160 ms of each, 40 of silence.
        TONE_A  50
        db      11, 500 & 0FFh, 12, 500 >> 8
%assign s 0
%rep 16
        db      8, 10h, 7, 0BEh, 13, s
        WAIT    160
        SILENCE 40
%assign s s + 1
%endrep

        ; A shape rewritten while it runs starts again: the triangle, the triangle again at 98 ms, then
        ; the single rise at 198 ms.
        db      8, 10h, 7, 0BEh, 13, 14
        WAIT    98
        db      13, 14
        WAIT    100
        db      13, 4
        WAIT    100
        SILENCE 40

        ; Noise alone on channel A at periods 31 and 15, then with its 1 kHz tone at 31, 200 ms each.
        db      6, 31, 8, 15, 7, 0B7h
        WAIT    200
        db      6, 15
        WAIT    200
        TONE_A  125
        db      6, 31, 7, 0B6h
        WAIT    200
        SILENCE 60

        ; Every setting of the mixer, 40 ms each: tones of 500 Hz, 1 kHz and 1.25 kHz on A, B and C, the
        ; fastest noise, all at level 15.
        db      0, 250, 1, 0, 2, 125, 3, 0, 4, 100, 5, 0, 6, 1, 8, 15, 9, 15, 10, 15
%assign m 0
%rep 64
        db      7, 80h | (~m & 3Fh)
        WAIT    40
%assign m m + 1
%endrep
        SILENCE 60

        ; The envelope as the wave of a channel with nothing enabled, at a period of 10: the saw, then the
        ; triangle, 200 ms each.
        db      11, 10, 12, 0, 8, 10h, 13, 12
        WAIT    200
        db      13, 14
        WAIT    200
        SILENCE 60

        ; The noise with channel A's tone at periods 0 and 5, far above hearing, 200 ms each.
        TONE_A  0
        db      6, 31, 8, 15, 7, 0B6h
        WAIT    200
        TONE_A  5
        WAIT    200
        SILENCE 60
        db      END_OP

done_text:      db      "DONE", 13, 10, "$"
old08:          dd      0
old_mask:       db      0
ticks:          dw      0
