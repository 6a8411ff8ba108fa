; Under DOS: stays resident, counting the keyboard's interrupts and the vertical syncs, each handler going on
; to the one it found; the vertical sync is armed again at each. INT 62h gives the counts: AX keyboard
; interrupts, BX vertical syncs. A second start finds it resident and says so.

%include "dos.inc"

        jmp     install

old09:          dd      0
old0a:          dd      0
old62:          dd      0
old_mask:       db      0
keys:           dw      0
vsyncs:         dw      0

on_key:
        COUNT_AND_GO_ON keys, old09

on_vsync:
        push    ax
        out     64h, al                 ; the next one
        pop     ax
        COUNT_AND_GO_ON vsyncs, old0a

        db      "HK"                    ; for the asker, just before the handler
on_query:
        mov     ax, [cs:keys]
        mov     bx, [cs:vsyncs]
        iret

resident_end:

install:
        xor     ax, ax
        mov     es, ax
        les     bx, [es:62h * 4]
        cmp     word [es:bx - 2], "HK"
        jne     .new
        PRINT   again_text
        EXIT
.new:
        HOOK_VECTOR 09h, on_key, old09
        HOOK_VECTOR 0Ah, on_vsync, old0a
        HOOK_VECTOR 62h, on_query, old62
        cli
        LET_IN  2, old_mask
        out     64h, al
        sti
        STAY_RESIDENT resident_text, resident_end

resident_text:  db      "HOOKS RESIDENT", 13, 10, "$"
again_text:     db      "HOOKS ALREADY RESIDENT", 13, 10, "$"
