; Counts the interrupts of FM timer B (count FAh) on the PC-9801-86 at 188h, interrupt 12, during 200 ticks
; of the system timer (count 6000h). The timer's handler is slow, as a music driver's is: it writes the
; chip 300 times before it clears the flag.
; Results: word 0 timer B interrupts, word 2 system timer ticks.

%include "guest.inc"
%include "opn.inc"

fm_count        equ     results
tick_count      equ     results + 2
TICKS           equ     200

        SET_VECTOR 08h, on_tick
        SET_VECTOR 14h, on_timer_b
        OUTB    77h, 36h                ; counter 0: square wave, count 6000h
        OUTB    71h, 00h
        OUTB    71h, 60h
        OUTB    OPN, 26h
        OUTB    OPN + 2, 0FAh
        OUTB    OPN, 27h
        OUTB    OPN + 2, 2Ah            ; clear, enable and load timer B
        OUTB    02h, 7Eh                ; open the timer and the slave
        OUTB    0Ah, 0EFh               ; open request 12
        mov     word [tick_count], 0
        sti

        mov     ax, 1                   ; count from a tick
.first: cmp     [tick_count], ax
        jb      .first
        mov     word [fm_count], 0
        mov     word [tick_count], 0
.wait:  cmp     word [tick_count], TICKS
        jb      .wait
        cli
        DONE

on_tick:
        inc     word [cs:tick_count]
        push    ax
        OUTB    00h, 20h
        pop     ax
        iret

on_timer_b:
        push    ax
        push    dx
        inc     word [cs:fm_count]
        mov     dx, OPN
        mov     al, 26h
        times 300 out dx, al
        OUTB    OPN, 27h
        OUTB    OPN + 2, 2Ah
        OUTB    08h, 20h
        OUTB    00h, 20h
        pop     dx
        pop     ax
        iret
