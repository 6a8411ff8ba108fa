; A DOS program that uses the interrupt controller pair as drivers and games do at start-up, beyond the usual
; end of interrupt, and prints a line for each scene: its letter and what it found, bytes in hexadecimal.
;  F  the floppy controller polled behind the slave's mask: a recalibration, answered by SENSE INTERRUPT
;     STATUS, leaves no request: the slave's request bit 3 after the answer, then the interrupts that came
;     once the mask opened.
;  R  the master initialised again while the timer's request stands: the request before, the mask and the
;     request after, the timer's interrupts in the instructions after STI (the request is forgotten), and
;     whether the timer interrupts again.
;  S  the slave initialised again while the mouse's request stands: the slave's request before, its mask and
;     request after.
;  A  the automatic end of interrupt on both units: the master's in-service register in the timer's handler,
;     which sends no end of interrupt, whether ticks went on, and the master's and slave's in-service
;     registers in the mouse's handler, which sends none either.
;  I  once both units are as the BIOS had them: the two in-service registers.

%include "dos.inc"

        jmp     start

old08:          dd      0
old13:          dd      0
old15:          dd      0
old_mask:       db      0
old_slave:      db      0
interrupted:    db      0
floppy_count:   db      0
ticks:          dw      0
tick_isr:       db      0FFh
mice:           dw      0
mouse_isr:      db      0FFh, 0FFh
aeoi:           db      0
command_recal:  db      2, 07h, 00h
command_sense:  db      1, 08h
answer:         times 8 db 0

        IRR_ROUTINES

; Waits, with a bound, until a bit of BL is set in the request register that the routine at DI reads.
wait_request:
        push    cx
        push    dx
        mov     dx, 8
.outer: xor     cx, cx
.inner: call    di
        test    al, bl
        jnz     .done
        loop    .inner
        dec     dx
        jnz     .outer
.done:  pop     dx
        pop     cx
        ret

; Waits, with a bound, while interrupts are on, until the word at CS:BX differs from AX.
wait_word:
        push    cx
        push    dx
        mov     dx, 16
.outer: xor     cx, cx
.inner: cmp     [cs:bx], ax
        jne     .done
        loop    .inner
        dec     dx
        jnz     .outer
.done:  pop     dx
        pop     cx
        ret

; The master set up as the BIOS sets it, with the automatic end of interrupt when AH is 1Fh (ICW4), and
; the mask in AL. For interrupts off. Changes AL.
init_master:
        push    ax
        mov     al, 11h
        out     00h, al
        mov     al, 08h
        out     02h, al
        mov     al, 80h
        out     02h, al
        mov     al, ah
        out     02h, al
        pop     ax
        ret

; The same for the slave, ICW4 in AH (09h, or 0Bh for the automatic end of interrupt).
init_slave:
        push    ax
        mov     al, 11h
        out     08h, al
        mov     al, 10h
        out     0Ah, al
        mov     al, 07h
        out     0Ah, al
        mov     al, ah
        out     0Ah, al
        pop     ax
        ret

; hex: the byte in AL and a space.
hex:    call    print_hex_byte
        mov     dl, ' '
        mov     ah, 02h
        int     21h
        ret

letter: mov     dl, al
        mov     ah, 02h
        int     21h
        mov     dl, ' '
        int     21h
        ret

on_floppy:
        inc     byte [cs:floppy_count]
        jmp     on_interrupt

on_timer:
        push    ax
        inc     word [cs:ticks]
        cmp     byte [cs:aeoi], 0
        je      .eoi
        mov     al, 0Bh
        out     00h, al
        in      al, 00h
        mov     [cs:tick_isr], al
        mov     al, 0Ah
        out     00h, al
        pop     ax
        iret
.eoi:   mov     al, 20h
        out     00h, al
        pop     ax
        iret

on_mouse:
        push    ax
        inc     word [cs:mice]
        cmp     byte [cs:aeoi], 0
        je      .eoi
        mov     al, 0Bh
        out     00h, al
        out     08h, al
        in      al, 00h
        mov     [cs:mouse_isr], al
        in      al, 08h
        mov     [cs:mouse_isr + 1], al
        mov     al, 0Ah
        out     00h, al
        out     08h, al
        pop     ax
        iret
.eoi:   EOI_SLAVE
        pop     ax
        iret

        FDC_ROUTINES

; receive, that waits for the controller to be ready for each byte, whatever the drives' busy bits say.
receive_seeking:
        in      al, 90h
        test    al, 80h
        jz      receive_seeking
        test    al, 40h
        jz      .done
        in      al, 92h
        stosb
        jmp     receive_seeking
.done:  ret

start:
        cld
        cli
        in      al, 0Ah
        mov     [old_slave], al
        HOOK_VECTOR 08h, on_timer, old08
        HOOK_VECTOR 13h, on_floppy, old13
        HOOK_VECTOR 15h, on_mouse, old15
        sti
        TIMER_RATE 1000, old_mask       ; which lets request 0 in
        push    cs
        pop     es

        ; F. The floppy controller polled behind the slave's mask.
        mov     al, 'F'
        call    letter
        cli
        in      al, 0Ah
        or      al, 08h
        out     0Ah, al
        in      al, 02h
        and     al, 7Fh
        out     02h, al
        sti
        mov     al, 10h                 ; DMA mode, as the loaders set it
        out     94h, al
        mov     si, command_recal
        call    send
        mov     bp, 4000
.sense: mov     si, command_sense
        call    send
        mov     di, answer
        call    receive_seeking
        cmp     byte [answer], 80h
        jne     .sensed
        dec     bp
        jnz     .sense
.sensed:
        call    slave_irr
        and     al, 08h
        call    hex
        cli
        in      al, 0Ah
        and     al, ~08h & 0FFh
        out     0Ah, al
        sti
        mov     ax, [ticks]
        add     ax, 5
.while: cmp     [ticks], ax
        jb      .while
        mov     al, [floppy_count]
        call    hex
        PRINT   crlf

        ; R. The master initialised again while the timer's request stands.
        mov     al, 'R'
        call    letter
        cli
        mov     di, master_irr
        mov     bl, 01h
        call    wait_request
        and     al, 01h
        mov     bh, al
        mov     al, 0Bh                 ; the in-service register selected: the set-up selects requests
        out     00h, al
        mov     ah, 1Dh
        call    init_master
        in      al, 02h
        mov     cl, al
        in      al, 00h
        and     al, 01h
        mov     ch, al
        mov     al, [old_mask]          ; the mask as it was, less the timer's bit
        and     al, 7Eh
        out     02h, al
        mov     si, [ticks]
        sti
        nop
        nop
        cli
        mov     ax, [ticks]
        sub     ax, si
        push    ax
        mov     al, bh
        call    hex
        mov     al, cl
        call    hex
        mov     al, ch
        call    hex
        pop     ax
        call    hex
        sti
        mov     ax, [ticks]
        mov     bx, ticks
        call    wait_word
        sub     ax, [ticks]
        neg     ax
        cmp     ax, 0
        je      .no_tick
        mov     al, 1
.no_tick:
        call    hex
        PRINT   crlf

        ; S. The slave initialised again while the mouse's request stands.
        mov     al, 'S'
        call    letter
        cli
        mov     al, 0                   ; the mouse's interrupts on, at 120 Hz
        mov     dx, 0BFDBh
        out     dx, al
        mov     dx, 7FDDh
        out     dx, al
        in      al, 02h
        or      al, 80h                 ; behind the master's mask
        out     02h, al
        mov     di, slave_irr
        mov     bl, 20h
        call    wait_request
        and     al, 20h
        call    hex
        mov     ah, 09h
        call    init_slave
        in      al, 0Ah
        call    hex
        call    slave_irr
        and     al, 20h
        call    hex
        mov     al, [old_slave]
        and     al, ~20h & 0FFh
        out     0Ah, al
        in      al, 02h
        and     al, 7Fh
        out     02h, al
        sti
        PRINT   crlf

        ; A. The automatic end of interrupt on both units.
        mov     al, 'A'
        call    letter
        cli
        mov     byte [aeoi], 1
        in      al, 02h
        mov     ah, 1Fh
        call    init_master
        out     02h, al
        in      al, 0Ah
        mov     ah, 0Bh
        call    init_slave
        out     0Ah, al
        sti
        mov     ax, [ticks]
        add     ax, 20
.ticking:
        cmp     [ticks], ax
        jb      .ticking
        mov     ax, [mice]
        mov     bx, mice
        call    wait_word
        cli
        mov     byte [aeoi], 0
        in      al, 02h
        mov     ah, 1Dh
        call    init_master
        out     02h, al
        in      al, 0Ah
        mov     ah, 09h
        call    init_slave
        out     0Ah, al
        sti
        mov     al, [tick_isr]
        call    hex
        mov     al, [mouse_isr]
        call    hex
        mov     al, [mouse_isr + 1]
        call    hex
        PRINT   crlf

        ; I. All back: the mouse off, the timer and the masks as they were.
        cli
        mov     al, 10h
        mov     dx, 7FDDh
        out     dx, al
        mov     al, [old_slave]
        out     0Ah, al
        sti
        TIMER_BACK old_mask
        RESTORE_VECTOR 08h, old08
        RESTORE_VECTOR 13h, old13
        RESTORE_VECTOR 15h, old15
        mov     al, 'I'
        call    letter
        cli
        mov     al, 0Bh
        out     00h, al
        out     08h, al
        in      al, 00h
        mov     bl, al
        in      al, 08h
        mov     bh, al
        mov     al, 0Ah
        out     00h, al
        out     08h, al
        sti
        mov     al, bl
        call    hex
        mov     al, bh
        call    hex
        PRINT   crlf
        PRINT   done_text
        EXIT

        PRINT_HEX_ROUTINE

crlf:           db      13, 10, "$"
done_text:      db      "DONE", 13, 10, "$"
