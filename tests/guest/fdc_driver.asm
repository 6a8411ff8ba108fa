; A floppy driver of its own, with DMA and interrupts: seeks to cylinder 5 and reads sectors 2 to 4 of
; head 1 to 3000:0000, three times. It waits for the end of each read in another way: polling a flag that
; its interrupt handler sets, halting, and polling the retrace bit of the GDC status between looks at the
; flag. Each read is timed with the time-stamp counter, from its command to its interrupt.
;
; results: +0 ST0 and the cylinder after the seek, +2 the seven result bytes of each read,
;          +24 a word for each read: the counter's ticks (307.2 kHz) that it took

%include "guest.inc"

fdc_status      equ     90h
fdc_data        equ     92h
fdc_control     equ     94h
gdc_status      equ     60h
time_stamp      equ     5Ch
bytes           equ     3 * 1024
durations       equ     results + 24

        SET_VECTOR 13h, on_interrupt
        cld
        sti
        mov     di, results
        OUTB    fdc_control, 10h        ; DMA mode

        mov     si, seek
        call    send
        call    await_polling
        mov     si, sense
        call    send
        call    receive

        mov     bx, durations
        mov     bp, await_polling
        call    timed_read
        mov     bp, await_halted
        call    timed_read
        mov     bp, await_retrace
        call    timed_read
        DONE

; Reads the sectors, waits with the routine at BP, and leaves the ticks at BX, which moves on.
timed_read:
        OUTB    19h, 0                  ; channel 2: low byte first, device to memory
        OUTB    17h, 46h
        OUTB    09h, 0
        OUTB    09h, 0
        OUTB    23h, 3
        OUTB    0Bh, (bytes - 1) & 0FFh
        OUTB    0Bh, (bytes - 1) >> 8
        OUTB    15h, 2
        in      ax, time_stamp
        mov     [bx], ax
        mov     si, read
        call    send
        call    bp
        mov     ax, [interrupted_at]
        sub     ax, [bx]
        mov     [bx], ax
        add     bx, 2
        jmp     receive

        FDC_SEND_ROUTINE

receive:
        in      al, fdc_data
        stosb
        in      al, fdc_status
        cmp     al, 0D0h
        je      receive
        ret

await_polling:
        cmp     byte [interrupted], 0
        je      await_polling
        mov     byte [interrupted], 0
        ret

; STI holds the interrupt off until HLT has begun.
await_halted:
        cli
        cmp     byte [interrupted], 0
        jne     .done
        sti
        hlt
        jmp     await_halted
.done:  sti
        mov     byte [interrupted], 0
        ret

; Waits for the end of the retrace and then for the start of the next, as a game that draws once a frame.
await_retrace:
.end:   in      al, gdc_status
        test    al, 20h
        jnz     .end
.start: in      al, gdc_status
        test    al, 20h
        jz      .start
        cmp     byte [interrupted], 0
        je      await_retrace
        mov     byte [interrupted], 0
        ret

on_interrupt:
        push    ax
        in      ax, time_stamp
        mov     [cs:interrupted_at], ax
        mov     byte [cs:interrupted], 1
        OUTB    08h, 20h
        OUTB    00h, 20h
        pop     ax
        iret

interrupted:
        db      0
interrupted_at:
        dw      0
seek:   db      3, 0Fh, 0, 5
sense:  db      1, 08h
read:   db      9, 46h, 4, 5, 1, 2, 3, 8, 35h, 0FFh
