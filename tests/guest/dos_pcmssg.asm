; Under DOS: samples played without a PCM board, as games play voices, through the volume register of the
; SSG's channel A on the OPN or OPNA at 188h, one a tick of the interval timer at 4 to 16 kHz. Its scenes,
; one after another: a wave of 16 samples at 4 kHz with tone and noise off; a constant sample at 4 kHz the
; same way; a staircase of the levels 1 to 15 at 16 kHz on a tone of period 0. It puts the timer and the chip
; back and says DONE.

%include "dos.inc"
%include "opn.inc"

start:
        HOOK_VECTOR 08h, on_timer, old08
        mov     ax, 00h                 ; tone A's period 0
        call    opn
        mov     ax, 01h
        call    opn
        mov     si, scenes
.scene: lodsw                           ; the count at 2.4576 MHz
        mov     bx, ax
        lodsw                           ; and at 1.9968 MHz
        push    es
        push    0
        pop     es
        test    byte [es:0501h], 80h
        pop     es
        jz      .clock
        mov     bx, ax
.clock: lodsb                           ; the mixer
        mov     ah, al
        mov     al, 7
        call    opn
        lodsw                           ; the samples, and how many
        mov     cx, ax
        lodsw
        test    cx, cx
        jz      .done
        cli
        mov     [table], cx
        mov     [table_end], ax
        mov     [next], cx
        lodsw                           ; ticks
        mov     [ticks_left], ax
        mov     al, 34h                 ; counter 0, both bytes, mode 2
        out     77h, al
        mov     al, bl
        out     71h, al
        mov     al, bh
        out     71h, al
        cmp     byte [masked], 0
        jne     .wait
        LET_IN  0, old_mask
        mov     byte [masked], 1
.wait:  sti
        hlt
        cmp     word [ticks_left], 0
        jne     .wait
        jmp     .scene

.done:  mov     ax, 0008h               ; channel A's volume 0
        call    opn
        mov     ax, 0BF07h
        call    opn
        TIMER_BACK old_mask
        RESTORE_VECTOR 08h, old08
        PRINT   done_text
        EXIT

        OPN_ROUTINES

; Each tick: the next sample to register 8, until the scene's ticks are done; then nothing until the next.
on_timer:
        push    ax
        push    si
        cmp     word [cs:ticks_left], 0
        je      .end
        dec     word [cs:ticks_left]
        push    dx
        mov     si, [cs:next]
        mov     dx, OPN
        mov     al, 8
        out     dx, al
        mov     dx, OPN + 2
        mov     al, [cs:si]
        out     dx, al
        pop     dx
        inc     si
        cmp     si, [cs:table_end]
        jb      .keep
        mov     si, [cs:table]
.keep:  mov     [cs:next], si
.end:   mov     al, 20h
        out     00h, al
        pop     si
        pop     ax
        iret

%macro SCENE 5                          ; rate, mixer, samples, their end, ticks
        dw      (2457600 + (%1) / 2) / (%1), (1996800 + (%1) / 2) / (%1)
        db      %2
        dw      %3, %4, %5
%endmacro

; The test holds the same scenes.
scenes:
        SCENE   4000, 0BFh, wave, wave_end, 2000
        SCENE   4000, 0BFh, steady, steady_end, 1200
        SCENE   16000, 0BEh, stairs, stairs_end, 8000
        SCENE   4000, 0BFh, silent, silent_end, 400
        dw      0, 0
        db      0BFh
        dw      0, 0

wave:   db      8, 10, 12, 14, 15, 14, 12, 10, 8, 6, 4, 2, 1, 2, 4, 6
wave_end:
steady: db      12
steady_end:
stairs: db      1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
stairs_end:
silent: db      0
silent_end:

done_text:      db      "DONE", 13, 10, "$"
old08:          dd      0
old_mask:       db      0
masked:         db      0
table:          dw      0
table_end:      dw      0
next:           dw      0
ticks_left:     dw      0
