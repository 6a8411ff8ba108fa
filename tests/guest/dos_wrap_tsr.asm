; Under DOS: stays resident and keeps the machine's clocks against one another: it counts the timer's
; interrupts (at 100 Hz), the vertical syncs (INT 0Ah, re-armed at port 64h) and the keyboard's interrupts,
; and at each timer tick the ARTIC's count since the last, keeping the fewest and the most. INT 61h AH=1
; lets go of the vectors, the timer's rate and the masks, and answers AX ticks, BX vertical syncs, DX
; keyboard interrupts, SI and DI the fewest and the most ARTIC counts in a tick, CX its segment.

%include "dos.inc"

        jmp     install

old08:          dd      0
old09:          dd      0
old0a:          dd      0
old61:          dd      0
old_mask:       db      0
old_vsync_mask: db      0
ticks:          dw      0
vsyncs:         dw      0
keys:           dw      0
last_artic:     dw      0
fewest:         dw      0FFFFh
most:           dw      0

on_timer:
        push    ax
        in      ax, 5Ch                 ; the ARTIC's low word
        push    ax
        sub     ax, [cs:last_artic]
        cmp     word [cs:ticks], 0
        je      .first
        cmp     ax, [cs:fewest]
        jae     .not_fewer
        mov     [cs:fewest], ax
.not_fewer:
        cmp     ax, [cs:most]
        jbe     .first
        mov     [cs:most], ax
.first:
        pop     word [cs:last_artic]
        pop     ax
        COUNT_AND_GO_ON ticks, old08

on_key:
        COUNT_AND_GO_ON keys, old09

on_vsync:
        VSYNC_COUNT_AND_RETURN vsyncs

        QUERY_HANDLER "WR"
        cli
        MASK_BACK old_vsync_mask
        TIMER_BACK old_mask
        RESTORE_VECTOR 08h, old08
        RESTORE_VECTOR 09h, old09
        RESTORE_VECTOR 0Ah, old0a
        RESTORE_VECTOR 61h, old61
        pop     dx
        pop     ds
        ANSWER ticks, vsyncs, keys, fewest, most

resident_end:

install:
        HOOK_VECTOR 08h, on_timer, old08
        HOOK_VECTOR 09h, on_key, old09
        HOOK_VECTOR 0Ah, on_vsync, old0a
        HOOK_VECTOR 61h, on_query, old61
        TIMER_RATE 100, old_mask
        cli
        LET_IN  2, old_vsync_mask
        out     64h, al
        sti

        STAY_RESIDENT resident_text, resident_end

resident_text:  db      "COUNTING", 13, 10, "$"
