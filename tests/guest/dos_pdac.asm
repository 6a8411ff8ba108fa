; Under DOS: plays a tone on the printer port's DAC. The timer's counter 0 runs at 8 kHz times the digit on
; the command line (1 without one), and its handler writes the next of 16 samples to the port at each tick:
; a square wave between 40h and C0h, a sixteenth of the rate. It plays for a second of ticks, then puts the
; timer and its vector back and says how many ticks it played.

%include "dos.inc"

        mov     ax, 1
        cmp     byte [80h], 2
        jb      .rate
        mov     al, [82h]
        sub     al, '0'
        cmp     al, 1
        jb      .one
        cmp     al, 9
        jbe     .rate
.one:   mov     al, 1
.rate:  mov     bx, 8000
        mul     bx
        mov     [length], ax
        mov     bx, ax
        push    es
        push    0
        pop     es
        mov     ax, 2457600 & 0FFFFh
        mov     dx, 2457600 >> 16
        test    byte [es:0501h], 80h
        jz      .clock
        mov     ax, 1996800 & 0FFFFh
        mov     dx, 1996800 >> 16
.clock: pop     es
        div     bx
        mov     [count], ax

        HOOK_VECTOR 08h, on_timer, old08
        push    ds
        pop     es
        cli
        mov     al, 36h                 ; counter 0, both bytes, mode 3
        out     77h, al
        mov     ax, [count]
        out     71h, al
        mov     al, ah
        out     71h, al
        LET_IN  0, old_mask
        sti
        PRINT   start_text
.wait:  hlt
        mov     ax, [ticks]
        cmp     ax, [length]
        jb      .wait
        TIMER_BACK old_mask
        RESTORE_VECTOR 08h, old08
        PRINT   ticks_text
        mov     ax, [ticks]
        call    print_number
        PRINT   count_text
        mov     ax, [count]
        call    print_number
        PRINT   end_text
        EXIT

on_timer:
        push    ax
        push    bx
        mov     bx, [cs:ticks]
        cmp     bx, [cs:length]
        jae     .done
        and     bx, 15
        mov     al, [cs:wave + bx]
        out     40h, al
        inc     word [cs:ticks]
.done:  mov     al, 20h
        out     00h, al
        pop     bx
        pop     ax
        iret

        PRINT_NUMBER_ROUTINE

wave:           times 8 db 0C0h
                times 8 db 40h
ticks:          dw      0
length:         dw      0
count:          dw      0
old08:          dd      0
old_mask:       db      0
start_text:     db      "PLAYING", 13, 10, "$"
ticks_text:     db      "TICKS=$"
count_text:     db      " COUNT=$"
end_text:       db      13, 10, "PLAYED", 13, 10, "$"
