; Under DOS: a wave played on the beeper as games play voices without a sound board, a sample a tick of the
; interval timer's counter 0 at 8 kHz, 4000 ticks a scene: eight ticks high and eight low, a square of 500 Hz.
; First as a stream of bits on the beeper's gate (port 37h) with counter 1 at a tone far above hearing, on the
; timer's interrupt; then as the width of a pulse of counter 1 (mode 0) given a new count each tick, 240 or 60
; of the tick's 307; then the stream of bits again from a loop that polls counter 0 with interrupts off. It
; puts the timer and the beeper back and says DONE.

%include "dos.inc"

TICKS           equ     4000
TICK_COUNT      equ     (2457600 + 4000) / 8000         ; 307 at 2.4576 MHz
TICK_COUNT_8    equ     (1996800 + 4000) / 8000         ; 250 at 1.9968 MHz
BEEP_COUNT      equ     3FDBh
BEEP_CONTROL    equ     3FDFh

start:
        push    0
        pop     es
        mov     ax, TICK_COUNT
        mov     cx, 04CDh
        test    byte [es:0501h], 80h
        jz      .clock
        mov     ax, TICK_COUNT_8
        mov     cx, 03E6h
.clock: mov     [tick_count], ax
        mov     [firmware_count], cx
        HOOK_VECTOR 08h, on_timer, old08

        mov     al, 76h                 ; counter 1: both bytes, square wave, of 4 counts
        mov     cx, 4
        call    beep_counter
        mov     word [routine], gate_bit
        call    play

        mov     al, 06h                 ; the gate open
        out     37h, al
        mov     word [routine], pulse_width
        call    play

        mov     al, 76h
        mov     cx, 4
        call    beep_counter
        call    poll

        mov     al, 07h                 ; the beeper off, and counter 1 as the firmware has it
        out     37h, al
        mov     al, 76h
        mov     cx, [firmware_count]
        call    beep_counter
        TIMER_BACK old_mask
        RESTORE_VECTOR 08h, old08
        PRINT   done_text
        EXIT

; Counter 1 to the control word in AL and the count in CX. Changes AL and DX.
beep_counter:
        mov     dx, BEEP_CONTROL
        out     dx, al
        mov     dx, BEEP_COUNT
        mov     al, cl
        out     dx, al
        mov     al, ch
        out     dx, al
        ret

; Counter 0 at 8 kHz in mode 2. Changes AL.
timer_8k:
        mov     al, 34h
        out     77h, al
        mov     al, [tick_count]
        out     71h, al
        mov     al, [tick_count + 1]
        out     71h, al
        ret

; TICKS ticks of the routine, on the timer's interrupt.
play:   cli
        mov     word [tick], 0
        call    timer_8k
        cmp     byte [masked], 0
        jne     .wait
        LET_IN  0, old_mask
        mov     byte [masked], 1
.wait:  sti
        hlt
        cmp     word [tick], TICKS
        jb      .wait
        ret

on_timer:
        push    ax
        push    cx
        push    dx
        mov     ax, [cs:tick]
        cmp     ax, TICKS
        jae     .end
        inc     word [cs:tick]
        call    [cs:routine]
.end:   mov     al, 20h
        out     00h, al
        pop     dx
        pop     cx
        pop     ax
        iret

; The gate open (06h) for the first eight of each sixteen ticks in AX, shut (07h) for the rest.
gate_bit:
        shr     ax, 3
        and     al, 1
        or      al, 06h
        out     37h, al
        ret

; A pulse of 240 counts for the first eight of each sixteen ticks, of 60 for the rest.
pulse_width:
        mov     cx, 240
        test    al, 8
        jz      .count
        mov     cx, 60
.count: mov     al, 70h                 ; counter 1: both bytes, mode 0
        jmp     beep_counter

; TICKS ticks of gate_bit, each when counter 0 has gone round, with interrupts off.
poll:   cli
        call    timer_8k
        xor     bx, bx
        mov     si, 0FFFFh
.next:  mov     al, 00h                 ; latch counter 0
        out     77h, al
        in      al, 71h
        mov     ah, al
        in      al, 71h
        xchg    al, ah
        cmp     ax, si
        mov     si, ax
        jbe     .next                   ; still counting down
        mov     ax, bx
        call    gate_bit
        inc     bx
        cmp     bx, TICKS
        jb      .next
        sti
        ret

done_text:      db      "DONE", 13, 10, "$"
old08:          dd      0
old_mask:       db      0
masked:         db      0
tick_count:     dw      0
firmware_count: dw      0
routine:        dw      0
tick:           dw      0
