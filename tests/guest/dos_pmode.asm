; Under DOS: enters protected mode with LMSW and a GDT of its own, stays there for a while with interrupts
; off, writing above 1 MB through a descriptor and calling through a code selector, and comes back by the
; reset through port F0h with the resume stack at 0000:0404h. Then it checks what it left behind and prints
; a line for each thing that differs, the DOS time before and after, and "PMODE done".

%include "dos.inc"

EXTENDED_BASE   equ     150000h
WORDS           equ     2000h

SEL_CODE        equ     08h
SEL_DATA        equ     10h
SEL_HIGH        equ     18h
SEL_STACK       equ     20h

start:
        cld
        mov     ah, 2Ch
        int     21h
        mov     di, time_before
        call    time_text

        ; The descriptors of this segment, its stack, and 64 KB above 1 MB.
        mov     ax, cs
        mov     dx, 16
        mul     dx
        mov     [gdt + SEL_CODE + 2], ax
        mov     [gdt + SEL_CODE + 4], dl
        mov     [gdt + SEL_DATA + 2], ax
        mov     [gdt + SEL_DATA + 4], dl
        mov     [gdt + SEL_STACK + 2], ax
        mov     [gdt + SEL_STACK + 4], dl
        add     ax, gdt
        adc     dl, 0
        mov     [gdt_register + 2], ax
        mov     [gdt_register + 4], dl

        cli
        mov     [saved_sp], sp
        push    0BEEFh                  ; must still be there afterwards
        push    cs
        push    resumed
        push    0
        pop     es
        mov     [es:0404h], sp
        mov     [es:0406h], ss
        mov     al, 0Eh                 ; port C bit 7 off: the next reset is a return
        out     37h, al
        mov     al, 0
        out     0F2h, al                ; line 20 on

        lgdt    [gdt_register]
        smsw    ax
        or      ax, 1
        lmsw    ax
        jmp     SEL_CODE:protected

protected:
        mov     ax, SEL_DATA
        mov     ds, ax
        mov     ax, SEL_STACK
        mov     ss, ax
        mov     ax, SEL_HIGH
        mov     es, ax
        ; A while in protected mode: the pattern is written many times over.
        mov     bp, 60
.round:
        xor     di, di
        mov     cx, WORDS
        mov     ax, bp
.fill:
        stosw
        add     ax, 3
        loop    .fill
        call    SEL_CODE:far_routine
        dec     bp
        jnz     .round
        smsw    [in_protected_msw]
        mov     al, 0
        out     0F0h, al
.stop:  hlt
        jmp     .stop

far_routine:
        inc     word [far_calls]
        retf

resumed:
        mov     ax, cs
        mov     ds, ax
        mov     es, ax
        mov     al, 0Fh                 ; port C bit 7 back on
        out     37h, al
        pop     ax
        mov     sp, [saved_sp]
        sti
        cmp     ax, 0BEEFh
        je      .stack_kept
        mov     dx, stack_text
        call    print
.stack_kept:
        smsw    ax
        test    ax, 1
        jz      .real
        mov     dx, still_protected_text
        call    print
.real:
        test    word [in_protected_msw], 1
        jnz     .was_protected
        mov     dx, never_protected_text
        call    print
.was_protected:
        cmp     word [far_calls], 60
        je      .calls_right
        mov     dx, far_calls_text
        call    print
.calls_right:
        in      al, 0F2h
        cmp     al, 0FFh
        je      .a20_off
        mov     dx, a20_text
        call    print
.a20_off:
        ; What protected mode left above 1 MB, fetched back by the BIOS: the last round, BP = 1.
        mov     ax, cs
        mov     dx, 16
        mul     dx
        add     ax, buffer
        adc     dl, 0
        mov     word [table + 18h], 0FFFFh
        mov     [table + 1Ah], ax
        mov     [table + 1Ch], dl
        mov     byte [table + 1Dh], 93h
        mov     word [table + 10h], 0FFFFh
        mov     word [table + 12h], EXTENDED_BASE & 0FFFFh
        mov     byte [table + 14h], EXTENDED_BASE >> 16
        mov     byte [table + 15h], 93h
        mov     bx, table
        xor     si, si
        xor     di, di
        mov     cx, WORDS * 2
        mov     ah, 90h
        int     1Fh
        jnc     .moved
        mov     dx, move_text
        call    print
.moved:
        mov     si, buffer
        mov     cx, WORDS
        mov     bx, 1
.check:
        lodsw
        cmp     ax, bx
        jne     .wrong
        add     bx, 3
        loop    .check
        jmp     .times
.wrong:
        mov     dx, memory_text
        call    print
.times:
        mov     ah, 2Ch
        int     21h
        mov     di, time_after
        call    time_text
        mov     dx, times_text
        call    print
        mov     dx, done_text
        call    print
        EXIT

; "hh:mm:ss" at DI from INT 21h AH = 2Ch.
time_text:
        mov     al, ch
        call    two_digits
        inc     di
        mov     al, cl
        call    two_digits
        inc     di
        mov     al, dh
two_digits:
        aam
        xchg    al, ah
        add     ax, 3030h
        stosw
        ret

        PRINT_ROUTINE

gdt_register:
        dw      8 * 5 - 1
        dw      0, 0
        align   8
gdt:
        dq      0
        dw      0FFFFh, 0               ; SEL_CODE
        db      0, 9Bh, 0, 0
        dw      0FFFFh, 0               ; SEL_DATA
        db      0, 93h, 0, 0
        dw      0FFFFh, EXTENDED_BASE & 0FFFFh   ; SEL_HIGH
        db      EXTENDED_BASE >> 16, 93h, 0, 0
        dw      0FFFFh, 0               ; SEL_STACK
        db      0, 93h, 0, 0

stack_text      db      'the word on the stack is lost', 13, 10, '$'
still_protected_text db 'still in protected mode', 13, 10, '$'
never_protected_text db 'protected mode was never on', 13, 10, '$'
far_calls_text  db      'far calls went wrong', 13, 10, '$'
a20_text        db      'line 20 left on', 13, 10, '$'
move_text       db      'carry set by the move', 13, 10, '$'
memory_text     db      'extended memory differs', 13, 10, '$'
times_text      db      'before '
time_before     db      'hh:mm:ss after '
time_after      db      'hh:mm:ss', 13, 10, '$'
done_text       db      'PMODE done', 13, 10, '$'

        align   2
saved_sp        dw      0
in_protected_msw dw     0
far_calls       dw      0
table           times 48 db 0
buffer:
