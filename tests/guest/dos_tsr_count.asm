; Under DOS: stays resident, counting the timer's and the keyboard's interrupts, with the timer at 100 Hz.
; INT 60h gives the counts: AX timer ticks, BX keyboard interrupts. With AH=1 it also lets go of everything
; first: the vectors, the timer's rate and its mask.

        cpu     286
        org     100h

        jmp     install

old08:          dd      0
old09:          dd      0
old60:          dd      0
old_mask:       db      0
ticks:          dw      0
keys:           dw      0

on_timer:
        inc     word [cs:ticks]
        jmp     far [cs:old08]

on_key:
        inc     word [cs:keys]
        jmp     far [cs:old09]

        db      "TC"                    ; for the asker, just before the handler
on_query:
        cmp     ah, 1
        jne     .answer
        push    ds
        push    dx
        cli
        mov     al, 36h
        out     77h, al
        xor     al, al
        out     71h, al
        out     71h, al
        mov     al, [cs:old_mask]
        out     02h, al
        sti
        lds     dx, [cs:old08]
        mov     ax, 2508h
        int     21h
        lds     dx, [cs:old09]
        mov     ax, 2509h
        int     21h
        lds     dx, [cs:old60]
        mov     ax, 2560h
        int     21h
        pop     dx
        pop     ds
.answer:
        mov     ax, [cs:ticks]
        mov     bx, [cs:keys]
        iret

resident_end:

install:
        mov     ax, 3508h
        int     21h
        mov     [old08], bx
        mov     [old08 + 2], es
        mov     ax, 3509h
        int     21h
        mov     [old09], bx
        mov     [old09 + 2], es
        mov     ax, 3560h
        int     21h
        mov     [old60], bx
        mov     [old60 + 2], es

        mov     dx, on_timer
        mov     ax, 2508h
        int     21h
        mov     dx, on_key
        mov     ax, 2509h
        int     21h
        mov     dx, on_query
        mov     ax, 2560h
        int     21h

        xor     ax, ax
        mov     es, ax
        mov     bx, 24576               ; 2.4576 MHz / 100
        test    byte [es:0501h], 80h
        jz      .clock
        mov     bx, 19968               ; 1.9968 MHz / 100
.clock:
        cli
        in      al, 02h
        mov     [old_mask], al
        mov     al, 36h
        out     77h, al
        mov     al, bl
        out     71h, al
        mov     al, bh
        out     71h, al
        in      al, 02h
        and     al, 0FEh
        out     02h, al
        sti

        mov     dx, resident_text
        mov     ah, 09h
        int     21h
        mov     dx, (resident_end - start_of_psp + 15) / 16
        mov     ax, 3100h
        int     21h

resident_text:  db      "RESIDENT", 13, 10, "$"

start_of_psp    equ     $$ - 100h
