; Enters protected mode, writes above 1 MB, and comes back through a processor reset.
; Result: the machine status word afterwards, and the word that was on top of the stack before.

%include "guest.inc"

        push    0BEEFh
        RETURN_AFTER_RESET resume
        OUTB    0F2h, 0                 ; address line 20 on

        mov     ax, cs
        mov     dx, 16
        mul     dx
        add     [gdt_register + 2], ax
        adc     [gdt_register + 4], dl
        lgdt    [gdt_register]
        mov     ax, 1
        lmsw    ax
        mov     ax, high_memory - gdt
        mov     es, ax
        mov     word [es:10h], 1234h
        OUTB    0F0h, 0
        hlt

resume:
        OUTB    37h, 0Fh
        smsw    [cs:results]
        pop     word [cs:results + 2]
        DONE

gdt_register:
        dw      15, gdt, 0
gdt:    dq      0
high_memory:
        dw      0FFFFh, 0000h           ; limit, and the base 180000h
        db      18h, 93h, 0, 0
