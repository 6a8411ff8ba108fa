; Counts timer interrupts, comes back from a processor reset requested just as the timer asks for one, and
; counts again. Results: +0 ticks before the reset; +2 ticks after the return and before STI; +4 ticks a while
; after; +6 the master's mask and +7 the slave's after the return; +8 SP after the return; +10 SP before;
; +12 the master's in-service register after the return.

%include "guest.inc"

TICKS           equ     0E000h

        SET_VECTOR 08h, tick
        mov     word [TICKS], 0
        OUTB    77h, 34h                ; counter 0: rate generator, about 1 ms
        OUTB    71h, 00h
        OUTB    71h, 0Ah
        in      al, 02h
        and     al, 0FEh
        out     02h, al
        sti
.wait:  cmp     word [TICKS], 20
        jb      .wait
        mov     ax, [TICKS]
        mov     [results], ax

        mov     [results + 10], sp
        RETURN_AFTER_RESET resume
        cli
        mov     al, 0Ah
        out     00h, al
.pending:
        in      al, 00h
        test    al, 01h
        jz      .pending
        sti
        out     0F0h, al
.stop:  jmp     .stop

resume:
        mov     ax, cs
        mov     ds, ax
        mov     es, ax
        OUTB    37h, 0Fh
        mov     [results + 8], sp
        mov     ax, [TICKS]
        mov     [results + 2], ax
        in      al, 02h
        mov     [results + 6], al
        in      al, 0Ah
        mov     [results + 7], al
        mov     al, 0Bh
        out     00h, al
        in      al, 00h
        mov     [results + 12], al
        sti
        mov     ax, [TICKS]
        add     ax, 20
.wait:  cmp     [TICKS], ax
        jb      .wait
        mov     ax, [TICKS]
        mov     [results + 4], ax
        cli
        DONE

tick:   inc     word [cs:TICKS]
        push    ax
        mov     al, 20h
        out     00h, al
        pop     ax
        iret
