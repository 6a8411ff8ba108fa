; A floppy driver of its own, with DMA and interrupts: seeks to cylinder 5 and reads sectors 2 to 4 of
; head 1 to 3000:0000.
;
; results: +0 ST0 and the cylinder after the seek, +2 the seven result bytes of the read

%include "guest.inc"

fdc_status      equ     90h
fdc_data        equ     92h
fdc_control     equ     94h
bytes           equ     3 * 1024

        SET_VECTOR 13h, on_interrupt
        cld
        sti
        mov     di, results
        OUTB    fdc_control, 10h        ; DMA mode

        mov     si, seek
        call    send
        call    await
        mov     si, sense
        call    send
        call    receive

        OUTB    19h, 0                  ; channel 2: low byte first, device to memory
        OUTB    17h, 46h
        OUTB    09h, 0
        OUTB    09h, 0
        OUTB    23h, 3
        OUTB    0Bh, (bytes - 1) & 0FFh
        OUTB    0Bh, (bytes - 1) >> 8
        OUTB    15h, 2
        mov     si, read
        call    send
        call    await
        call    receive
        DONE

; Sends the command at SI, which begins with its length.
send:   lodsb
        cbw
        mov     cx, ax
.wait:  in      al, fdc_status
        and     al, 0C0h
        cmp     al, 80h
        jne     .wait
        lodsb
        out     fdc_data, al
        loop    .wait
        ret

receive:
        in      al, fdc_data
        stosb
        in      al, fdc_status
        cmp     al, 0D0h
        je      receive
        ret

await:  cmp     byte [interrupted], 0
        je      await
        mov     byte [interrupted], 0
        ret

on_interrupt:
        push    ax
        mov     byte [cs:interrupted], 1
        OUTB    08h, 20h
        OUTB    00h, 20h
        pop     ax
        iret

interrupted:
        db      0
seek:   db      3, 0Fh, 0, 5
sense:  db      1, 08h
read:   db      9, 46h, 4, 5, 1, 2, 3, 8, 35h, 0FFh
