; What a memory manager does with extended memory: copies 64 KB from 3000:0000 to 1 MB and back to
; 4000:0000 through INT 1Fh, then enters protected mode through a code descriptor, reads and writes at 1 MB
; through a data descriptor, and comes back through a processor reset.
; Results: +0, +2 the FLAGS of the two moves; +4 port F2h after them; +6 the words that differ between
; 3000:0000 and 4000:0000; +8 the word at 1 MB read in protected mode; +10 the MSW, +12 port F2h and +14
; SP after the return; +16 the word at FFFF:0012 after address line 20 is on again; +18 SP before; +20 SS in the far
; routine; +22 SP after it returned.

%include "guest.inc"

        ; Both moves: 64 KB (CX = 0) from offset 0 to offset 0.
        mov     bx, move_table
        mov     ah, 90h
        xor     cx, cx
        xor     si, si
        xor     di, di
        int     1Fh
        pushf
        pop     word [results]

        mov     word [move_source + 2], 0000h   ; now from 1 MB
        mov     byte [move_source + 4], 10h
        mov     word [move_destination + 2], 0000h      ; to 40000h
        mov     byte [move_destination + 4], 04h
        mov     ah, 90h
        xor     cx, cx
        xor     si, si
        xor     di, di
        int     1Fh
        pushf
        pop     word [results + 2]
        in      al, 0F2h
        mov     [results + 4], al

        push    ds
        push    es
        push    3000h
        pop     ds
        push    4000h
        pop     es
        xor     si, si
        xor     di, di
        xor     dx, dx
        mov     cx, 8000h
compare:
        cmpsw
        je      same
        inc     dx
same:   loop    compare
        pop     es
        pop     ds
        mov     [results + 6], dx

        ; Into protected mode, with the descriptors' bases at this segment.
        mov     ax, cs
        mov     dx, 16
        mul     dx
        add     [gdt_register + 2], ax
        adc     [gdt_register + 4], dl
        mov     [code_descriptor + 2], ax
        mov     [code_descriptor + 4], dl
        mov     [own_descriptor + 2], ax
        mov     [own_descriptor + 4], dl

        cli
        mov     [results + 18], sp
        RETURN_AFTER_RESET resume
        OUTB    0F2h, 0

        lgdt    [gdt_register]
        mov     ax, 1
        lmsw    ax
        jmp     (code_descriptor - gdt):protected

protected:
        mov     ax, high_descriptor - gdt
        mov     ds, ax
        mov     ax, own_descriptor - gdt
        mov     es, ax
        mov     ax, [0]
        mov     [es:results + 8], ax
        mov     word [2], 5A5Ah

        ; A stack in extended memory, a far call through a descriptor, and 64 KB copied by the processor
        ; from 30000h to 108000h, across the end of the first 64 KB above the megabyte.
        mov     ax, stack_descriptor - gdt
        mov     ss, ax
        mov     sp, 0
        call    (code_descriptor - gdt):far_routine
        mov     [es:results + 20], ax
        mov     [es:results + 22], sp
        mov     ax, source_descriptor - gdt
        mov     ds, ax
        mov     ax, copy_descriptor - gdt
        mov     es, ax
        xor     si, si
        xor     di, di
        mov     cx, 8000h
        cld
        rep     movsw
        OUTB    0F0h, 0
        hlt

far_routine:
        mov     ax, ss
        push    ax
        pop     ax
        retf

resume:
        mov     ax, cs
        mov     ds, ax
        mov     es, ax
        OUTB    37h, 0Fh
        smsw    [results + 10]
        in      al, 0F2h
        mov     [results + 12], al
        mov     [results + 14], sp
        OUTB    0F2h, 0
        push    0FFFFh
        pop     es
        mov     ax, [es:0012h]
        mov     [results + 16], ax
        DONE

move_table:
        times 16 db 0
move_source:
        dw      0FFFFh, 0000h           ; 30000h
        db      03h, 93h, 0, 0
move_destination:
        dw      0FFFFh, 0000h           ; 1 MB
        db      10h, 93h, 0, 0
        times 16 db 0

gdt_register:
        dw      gdt_end - gdt - 1, gdt, 0
gdt:    dq      0
code_descriptor:
        dw      0FFFFh, 0
        db      0, 9Bh, 0, 0
high_descriptor:
        dw      0FFFFh, 0000h           ; 1 MB
        db      10h, 93h, 0, 0
own_descriptor:
        dw      0FFFFh, 0
        db      0, 93h, 0, 0
stack_descriptor:
        dw      0FFFFh, 0000h           ; 1C0000h
        db      1Ch, 93h, 0, 0
copy_descriptor:
        dw      0FFFFh, 8000h           ; 108000h
        db      10h, 93h, 0, 0
source_descriptor:
        dw      0FFFFh, 0000h           ; 30000h
        db      03h, 93h, 0, 0
gdt_end:
