; Under DOS: stays resident, counting the timer's and the keyboard's interrupts, with the timer at 100 Hz.
; INT 60h gives the counts: AX timer ticks, BX keyboard interrupts. With AH=1 it also lets go of everything
; first: the vectors, the timer's rate and its mask.

%include "dos.inc"

        jmp     install

old08:          dd      0
old09:          dd      0
old60:          dd      0
old_mask:       db      0
ticks:          dw      0
keys:           dw      0

on_timer:
        COUNT_AND_GO_ON ticks, old08

on_key:
        COUNT_AND_GO_ON keys, old09

        db      "TC"                    ; for the asker, just before the handler
on_query:
        cmp     ah, 1
        jne     .answer
        push    dx
        TIMER_BACK old_mask
        RESTORE_VECTOR 08h, old08
        RESTORE_VECTOR 09h, old09
        RESTORE_VECTOR 60h, old60
        pop     dx
.answer:
        mov     ax, [cs:ticks]
        mov     bx, [cs:keys]
        iret

resident_end:

install:
        HOOK_VECTOR 08h, on_timer, old08
        HOOK_VECTOR 09h, on_key, old09
        HOOK_VECTOR 60h, on_query, old60
        TIMER_RATE 100, old_mask

        STAY_RESIDENT resident_text, resident_end

resident_text:  db      "RESIDENT", 13, 10, "$"
