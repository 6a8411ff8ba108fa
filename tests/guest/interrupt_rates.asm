; Counts the timer's and the mouse's interrupts for one second of the time-stamp counter.
; Results: word 0 timer interrupts, word 2 mouse interrupts.

%include "guest.inc"

timer_count     equ     results
mouse_count     equ     results + 2
stamp_port      equ     5Eh             ; bits 8-23 of the counter: 1200 steps a second

        SET_VECTOR 08h, on_timer
        SET_VECTOR 15h, on_mouse
        OUTB    77h, 36h                ; counter 0: square wave, count 6000h
        OUTB    71h, 00h
        OUTB    71h, 60h
        OUTB    7FDDh, 00h              ; mouse interrupt on
        OUTB    02h, 7Eh                ; open the timer and the slave
        OUTB    0Ah, 0DFh               ; open the mouse
        sti

        in      ax, stamp_port          ; measure from between two interrupts
        mov     bx, ax
        mov     cx, 4
        call    wait_steps
        mov     word [timer_count], 0
        mov     word [mouse_count], 0
        mov     cx, 4 + 1200
        call    wait_steps
        cli
        DONE

; Until CX steps have passed since the counter stood at BX.
wait_steps:
        in      ax, stamp_port
        sub     ax, bx
        cmp     ax, cx
        jb      wait_steps
        ret

on_mouse:
        push    ax
        inc     word [mouse_count]
        OUTB    08h, 20h
        jmp     end_interrupt
on_timer:
        push    ax
        inc     word [timer_count]
end_interrupt:
        OUTB    00h, 20h
        pop     ax
        iret
