; Under DOS: the interrupt controller pair as drivers use it. Hooks the timer (IRQ 0, at 200 Hz), the vertical
; sync (IRQ 2), the bus mouse (IRQ 13, at 120 Hz) and the sound board (IRQ 12, the OPN's timer B at 188h) and
; runs these scenarios in turn, each logging entries of a letter and two bytes, mostly the master's and the
; slave's in-service registers as the entry's code found them:
;   1. interrupts off: the request registers with a slave request standing (I), with it masked on the slave
;      and unmasked again (J), then the poll command: twice on the master, its specific end of interrupt,
;      the master and the slave again (P, P), what is in service (Q), and after the two ends (q);
;   2. the instruction after STI: a vsync standing behind STI CLI, then STI NOP CLI (K: the vsyncs taken);
;   3. a vsync standing while masked, then unmasked with interrupts on (U: taken before, and after);
;   4. a masked timer request that comes and goes (G: whether it went, ticks taken once it is unmasked);
;   5. the vsync's handler lets interrupts in and the timer interrupts it (V, T, v);
;   6. the timer's handler lets interrupts in, waits for a vsync request (W: the request, vsyncs taken), then
;      masks its own level and sets the special mask mode, which lets the vsync in (T, W, V, w);
;   7. timer and vsync requests standing together, taken with level 0 first (T, V) and with level 2 first
;      after the priority is set (V, T);
;   8. the mouse's handler lets interrupts in and the timer interrupts it (M, T, m);
;   9. the mouse's handler lets interrupts in and the board's, on the same slave, interrupts it; each ends
;      itself on the slave, and on the master only once nothing is in service on the slave (M, S, s, m, E);
;  10. the board's request while the slave masks it, and once the board has withdrawn it (R), then the
;      requests taken once it is unmasked (B); a mouse request behind the master's mask of the slave's
;      input: taken before, and after it is unmasked (X).
; Each scenario's log is one line of the answer.

%include "dos.inc"
%include "opn.inc"

LOG_SIZE        equ     300

        jmp     start

old08:          dd      0
old0a:          dd      0
old14:          dd      0
old15:          dd      0
old_mask:       db      0
old_slave:      db      0
log_ptr:        dw      log
logging:        db      0
ticks:          dw      0
vsyncs:         dw      0
mice:           dw      0
boards:         dw      0
tmode:          db      0       ; 0 count, 1 log the next tick, 2 special mask scenario
vmode:          db      0       ; 0 log, 1 nest
mmode:          db      0       ; 0 count, 1 nest for a tick, 2 nest for the board

; snap: an entry of the letter in AL with the two in-service registers. Keeps every register.
snap:   cmp     byte [cs:logging], 0
        je      .off
        push    ax
        push    bx
        mov     bx, [cs:log_ptr]
        mov     [cs:bx], al
        mov     al, 0Bh
        out     00h, al
        in      al, 00h
        mov     [cs:bx + 1], al
        mov     al, 0Bh
        out     08h, al
        in      al, 08h
        mov     [cs:bx + 2], al
        mov     al, 0Ah
        out     00h, al
        out     08h, al
        add     bx, 3
        mov     [cs:log_ptr], bx
        pop     bx
        pop     ax
.off:   ret

; note: an entry of the letter in AL with the bytes AH and DL. Keeps every register.
note:   push    bx
        mov     bx, [cs:log_ptr]
        mov     [cs:bx], al
        mov     [cs:bx + 1], ah
        mov     [cs:bx + 2], dl
        add     bx, 3
        mov     [cs:log_ptr], bx
        pop     bx
        ret

; The end of a scenario's line.
end_line:
        push    ax
        mov     al, '/'
        call    note
        pop     ax
        ret

        IRR_ROUTINES

; wait_master: waits, with a bound, until a bit of BL is set in the master's request register. Changes AL, CX.
wait_master:
        push    dx
        mov     dx, 4
.outer: xor     cx, cx
.inner: call    master_irr
        test    al, bl
        jnz     .done
        loop    .inner
        dec     dx
        jnz     .outer
.done:  pop     dx
        ret

; wait_word: waits, with a bound, while interrupts are on, until the word at CS:BX differs from AX.
; Changes CX.
wait_word:
        push    dx
        mov     dx, 8
.outer: xor     cx, cx
.inner: cmp     [cs:bx], ax
        jne     .done
        loop    .inner
        dec     dx
        jnz     .outer
.done:  pop     dx
        ret

        OPN_ROUTINES

on_timer:
        push    ax
        inc     word [cs:ticks]
        cmp     byte [cs:tmode], 1
        jb      .eoi
        ja      .special
        mov     byte [cs:tmode], 0
        mov     al, 'T'
        call    snap
.eoi:   mov     al, 20h
        out     00h, al
        pop     ax
        iret
.special:
        push    bx
        push    cx
        push    dx
        mov     byte [cs:tmode], 0
        mov     al, 'T'
        call    snap
        mov     dx, [cs:vsyncs]
        out     64h, al                 ; a vsync next frame
        sti
        mov     bl, 04h
        call    wait_master
        mov     ah, al
        and     ah, 04h
        neg     dx
        add     dx, [cs:vsyncs]
        mov     al, 'W'
        call    note
        in      al, 02h
        or      al, 01h
        out     02h, al
        mov     al, 68h                 ; the special mask mode
        out     00h, al
        nop
        nop
        mov     al, 'w'
        call    snap
        cli
        mov     al, 48h
        out     00h, al
        in      al, 02h
        and     al, 0FEh
        out     02h, al
        mov     al, 60h
        out     00h, al
        pop     dx
        pop     cx
        pop     bx
        pop     ax
        iret

on_vsync:
        push    ax
        inc     word [cs:vsyncs]
        mov     al, 'V'
        call    snap
        cmp     byte [cs:vmode], 1
        jne     .eoi
        mov     byte [cs:vmode], 0
        push    bx
        push    cx
        mov     byte [cs:tmode], 1
        sti
        mov     ax, [cs:ticks]
        mov     bx, ticks
        call    wait_word
        mov     al, 'v'
        call    snap
        cli
        mov     byte [cs:tmode], 0
        pop     cx
        pop     bx
.eoi:   mov     al, 20h
        out     00h, al
        pop     ax
        iret

on_mouse:
        push    ax
        inc     word [cs:mice]
        mov     al, [cs:mmode]
        cmp     al, 0
        je      .eoi
        mov     byte [cs:mmode], 0
        push    bx
        push    cx
        push    ax
        mov     al, 'M'
        call    snap
        pop     ax
        mov     bx, ticks
        cmp     al, 1
        jne     .board
        mov     byte [cs:tmode], 1
        jmp     .wait
.board:
        mov     ax, 0F026h              ; timer B, about 4.6 ms
        call    opn
        mov     ax, 2A27h               ; clear B, enable its interrupt, load
        call    opn
        mov     bx, boards
.wait:  mov     ax, [cs:bx]
        sti
        call    wait_word
        mov     al, 'm'
        call    snap
        cli
        mov     byte [cs:tmode], 0
        pop     cx
        pop     bx
.eoi:   EOI_SLAVE
        mov     al, 0Ah
        out     08h, al
        pop     ax
        iret

on_board:
        push    ax
        mov     al, 'S'
        call    snap
        mov     ax, 3027h               ; timers stopped, flags cleared
        call    opn
        EOI_SLAVE
        mov     al, 0Ah
        out     08h, al
        mov     al, 's'
        call    snap
        inc     word [cs:boards]
        pop     ax
        iret

start:
        HOOK_VECTOR 08h, on_timer, old08
        HOOK_VECTOR 0Ah, on_vsync, old0a
        HOOK_VECTOR 14h, on_board, old14
        HOOK_VECTOR 15h, on_mouse, old15
        push    ds
        pop     es
        cli
        mov     ax, 3027h
        call    opn
        in      al, 0Ah
        mov     [old_slave], al
        and     al, ~30h & 0FFh         ; the board's 12 and the mouse's 13
        out     0Ah, al
        mov     al, 0                   ; the mouse's interrupts on, at 120 Hz
        mov     dx, 0BFDBh
        out     dx, al
        mov     dx, 7FDDh
        out     dx, al
        TIMER_RATE 200, old_mask        ; which lets interrupts in
        cli
        in      al, 02h
        and     al, ~04h & 0FFh         ; the vsync in, the slave kept out
        or      al, 80h
        out     02h, al
        out     64h, al
        sti
        mov     ax, [ticks]
        add     ax, 10                  ; a vsync that was pending has come by now
.settle:
        cmp     [ticks], ax
        jne     .settle
        mov     byte [logging], 1

        ; 1. The registers with interrupts off.
        cli
        in      al, 02h
        and     al, 7Fh
        out     02h, al
.slave_request:
        call    slave_irr
        test    al, 20h
        jz      .slave_request
        mov     bl, 01h
        call    wait_master
        mov     al, 0Ch                 ; take the timer's request as it stands
        out     00h, al
        in      al, 00h
        mov     al, 60h
        out     00h, al
        mov     bl, 01h
        call    wait_master             ; a fresh one
        call    master_irr
        mov     ah, al
        and     ah, 81h
        call    slave_irr
        mov     dl, al
        and     dl, 20h
        mov     al, 'I'
        call    note
        in      al, 0Ah
        or      al, 20h
        out     0Ah, al
        call    master_irr
        mov     ah, al
        and     ah, 80h
        in      al, 0Ah
        and     al, ~20h & 0FFh
        out     0Ah, al
        call    master_irr
        mov     dl, al
        and     dl, 80h
        mov     al, 'J'
        call    note
        mov     al, 0Ch
        out     00h, al
        in      al, 00h
        mov     ah, al
        mov     al, 0Ch
        out     00h, al
        in      al, 00h
        mov     dl, al
        mov     al, 'P'
        call    note
        mov     al, 60h
        out     00h, al
        mov     al, 0Ch
        out     00h, al
        in      al, 00h
        mov     ah, al
        mov     al, 0Ch
        out     08h, al
        in      al, 08h
        mov     dl, al
        mov     al, 'P'
        call    note
        mov     al, 'Q'
        call    snap
        mov     al, 20h
        out     08h, al
        out     00h, al
        mov     al, 'q'
        call    snap
        in      al, 02h
        or      al, 80h
        out     02h, al
        call    end_line

        ; 2. The one instruction after STI.
        out     64h, al
        mov     bl, 04h
        call    wait_master
        mov     si, [vsyncs]
        sti
        cli
        mov     ax, [vsyncs]
        sub     ax, si
        mov     ah, al
        mov     si, [vsyncs]
        sti
        nop
        cli
        mov     dx, [vsyncs]
        sub     dx, si
        mov     al, 'K'
        call    note
        call    end_line

        ; 3. A vsync that stands while masked comes once it is unmasked.
        in      al, 02h
        or      al, 04h
        out     02h, al
        out     64h, al
        mov     bl, 04h
        call    wait_master
        mov     si, [vsyncs]
        sti
        nop
        nop
        nop
        mov     ax, [vsyncs]
        sub     ax, si
        mov     ah, al
        mov     si, [vsyncs]
        in      al, 02h
        and     al, ~04h & 0FFh
        out     02h, al
        nop
        nop
        mov     dx, [vsyncs]
        sub     dx, si
        cli
        mov     al, 'U'
        call    note
        call    end_line

        ; 4. A masked timer request comes and goes.
        in      al, 02h
        or      al, 01h
        out     02h, al
        mov     bl, 01h
        call    wait_master
        xor     cx, cx
.gone:  call    master_irr
        test    al, 01h
        jz      .went
        loop    .gone
.went:  mov     ah, 1
        test    al, 01h
        jz      .unmask
        mov     ah, 0
.unmask:
        mov     si, [ticks]
        in      al, 02h
        and     al, 0FEh
        out     02h, al
        sti
        nop
        nop
        mov     dx, [ticks]
        sub     dx, si
        mov     al, 'G'
        call    note
        call    end_line

        ; 5. The timer interrupts the vsync's handler.
        mov     byte [vmode], 1
        mov     ax, [vsyncs]
        out     64h, al
        mov     bx, vsyncs
        call    wait_word
        cli
        call    end_line
        sti

        ; 6. The special mask mode lets a vsync into the timer's handler.
        mov     byte [tmode], 2
        mov     ax, [vsyncs]
        mov     bx, vsyncs
        call    wait_word
        cli
        call    end_line

        ; 7. Which of two standing requests comes first, by the priority.
        mov     di, 0C7h                ; level 7 last: the order after power-on
.order: out     64h, al
        mov     bl, 04h
        call    wait_master
        mov     bl, 01h
        call    wait_master
        mov     ax, di
        out     00h, al
        mov     byte [tmode], 1
        sti
        nop
        nop
        nop
        nop
        cli
        mov     byte [tmode], 0
        mov     al, 0C7h
        out     00h, al
        call    end_line
        cmp     di, 0C1h
        je      .ordered
        mov     di, 0C1h                ; level 1 last, so 2 first
        jmp     .order
.ordered:

        ; 8 and 9. Nested in the mouse's handler: the timer, then the board.
        in      al, 02h
        and     al, 7Fh
        out     02h, al
        mov     byte [mmode], 1
        sti
        mov     ax, [mice]
        mov     bx, mice
        call    wait_word
        cli
        call    end_line
        mov     byte [mmode], 2
        sti
        mov     ax, [mice]
        mov     bx, mice
        call    wait_word
        cli
        mov     al, 'E'
        call    snap
        call    end_line

        ; 10. Behind the masks: the board's request comes and goes while the slave masks it, and the mouse's
        ; stands while the master masks the slave's input.
        in      al, 0Ah
        or      al, 10h
        out     0Ah, al
        mov     ax, 0F026h
        call    opn
        mov     ax, 2A27h
        call    opn
.board_request:
        call    slave_irr
        test    al, 10h
        jz      .board_request
        mov     ax, 3027h
        call    opn
        call    slave_irr
        mov     dl, al
        and     dl, 10h
        mov     ah, 10h
        mov     al, 'R'
        call    note
        mov     si, [boards]
        in      al, 0Ah
        and     al, ~10h & 0FFh
        out     0Ah, al
        sti
        nop
        nop
        cli
        mov     ax, [boards]
        sub     ax, si
        mov     ah, al
        mov     dl, 0
        mov     al, 'B'
        call    note
        in      al, 02h
        or      al, 80h
        out     02h, al
        mov     si, [mice]
.mouse_request:
        call    slave_irr
        test    al, 20h
        jz      .mouse_request
        sti
        nop
        nop
        mov     ax, [mice]
        sub     ax, si
        mov     ah, al
        mov     si, [mice]
        in      al, 02h
        and     al, 7Fh
        out     02h, al
        nop
        nop
        mov     dx, [mice]
        sub     dx, si
        cli
        mov     al, 'X'
        call    note
        call    end_line

        ; Everything back.
        mov     byte [logging], 0
        mov     ax, 3027h
        call    opn
        mov     al, 10h                 ; the mouse's interrupts off
        mov     dx, 7FDDh
        out     dx, al
        mov     al, [old_slave]
        out     0Ah, al
        TIMER_BACK old_mask
        RESTORE_VECTOR 08h, old08
        RESTORE_VECTOR 0Ah, old0a
        RESTORE_VECTOR 14h, old14
        RESTORE_VECTOR 15h, old15

        ; The log, a line a scenario.
        mov     si, log
.entry: cmp     si, [log_ptr]
        jae     .printed
        mov     dl, [si]
        cmp     dl, '/'
        jne     .field
        PRINT   crlf
        add     si, 3
        jmp     .entry
.field: mov     ah, 02h
        int     21h
        mov     al, [si + 1]
        call    print_hex_byte
        mov     al, [si + 2]
        call    print_hex_byte
        mov     dl, ' '
        mov     ah, 02h
        int     21h
        add     si, 3
        jmp     .entry
.printed:
        PRINT   done_text
        EXIT

        PRINT_HEX_ROUTINE

crlf:           db      13, 10, "$"
done_text:      db      "DONE", 13, 10, "$"
log:            times LOG_SIZE db 0
