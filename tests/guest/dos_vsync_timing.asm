; Under DOS: the vertical-sync interrupt against the status bit. A handler of INT 0Ah, re-armed at port 64h
; each time, notes whether the status shows the retrace and the ARTIC counter; meanwhile the program polls the
; status and notes the ARTIC counter where the bit rises. After INTS interrupts it prints INTS=<interrupts>
; SEEN=<those that found the bit set> SPAN=<ARTIC ticks from the first to the last> LAG=<the most ticks from
; an interrupt to the rise that the polling saw>, and lets go.

%include "dos.inc"

INTS    equ     11
VSYNC   equ     20h

start:
        HOOK_VECTOR 0Ah, on_vsync, old0a
        cli
        LET_IN  2, old_mask
        out     64h, al
        mov     bl, VSYNC               ; a rise is looked for only once the bit has been seen clear
        sti
.poll:
        cmp     word [ints], INTS
        jae     .done
        in      al, 60h
        and     al, VSYNC
        cmp     al, bl
        je      .poll
        mov     bl, al
        test    al, al
        jz      .poll
        ; The bit rose: the interrupt came at it, and before this.
        in      ax, 5Ch
        cmp     word [ints], 0
        je      .poll
        sub     ax, [irq_tick]
        cmp     ax, [lag]
        jbe     .poll
        mov     [lag], ax
        jmp     .poll
.done:
        cli
        MASK_BACK old_mask
        sti
        RESTORE_VECTOR 0Ah, old0a
        PRINT   ints_text
        mov     ax, [ints]
        call    print_number
        PRINT   seen_text
        mov     ax, [seen]
        call    print_number
        PRINT   span_text
        mov     ax, [irq_tick]
        sub     ax, [first_tick]
        call    print_number
        PRINT   lag_text
        mov     ax, [lag]
        call    print_number
        PRINT   crlf
        EXIT

on_vsync:
        push    ax
        in      al, 60h
        test    al, VSYNC
        jz      .unseen
        inc     word [cs:seen]
.unseen:
        in      ax, 5Ch
        mov     [cs:irq_tick], ax
        cmp     word [cs:ints], 0
        jne     .counted
        mov     [cs:first_tick], ax
.counted:
        inc     word [cs:ints]
        out     64h, al
        mov     al, 20h
        out     00h, al
        pop     ax
        iret

        PRINT_NUMBER_ROUTINE

ints_text:      db      "INTS=$"
seen_text:      db      " SEEN=$"
span_text:      db      " SPAN=$"
lag_text:       db      " LAG=$"
crlf:           db      13, 10, "$"

old0a:          dd      0
old_mask:       db      0
ints:           dw      0
seen:           dw      0
first_tick:     dw      0
irq_tick:       dw      0
lag:            dw      0
