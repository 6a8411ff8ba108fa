; Under DOS: hooks INT 08h and INT 09h through DOS, chaining to the handlers found there, runs the system timer
; at 1 kHz, reads a line typed by the test, then counts timer ticks over two seconds of DOS's own clock. Puts
; everything back and says what it found.

        cpu     286
        org     100h

RATE    equ     1000

start:
        mov     ax, 3508h
        int     21h
        mov     [old08], bx
        mov     [old08 + 2], es
        mov     ax, 3509h
        int     21h
        mov     [old09], bx
        mov     [old09 + 2], es

        push    ds
        pop     es
        mov     dx, on_timer
        mov     ax, 2508h
        int     21h
        mov     dx, on_key
        mov     ax, 2509h
        int     21h

        ; The timer's clock by the model.
        xor     ax, ax
        mov     es, ax
        mov     bx, 2458                ; 2.4576 MHz / 1000
        test    byte [es:0501h], 80h
        jz      .clock
        mov     bx, 1997                ; 1.9968 MHz / 1000
.clock:
        push    ds
        pop     es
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

        mov     dx, ready_text
        mov     ah, 09h
        int     21h
        mov     dx, line
        mov     ah, 0Ah
        int     21h

        ; Two seconds of DOS's clock, from the start of one second to the start of the third after it.
        call    next_second
        mov     ax, [ticks]
        mov     [ticks_at_start], ax
        call    next_second
        call    next_second
        mov     ax, [ticks]
        sub     ax, [ticks_at_start]
        mov     [ticks_in_two], ax
        mov     ax, [keys]              ; RETURN has come up by now too
        mov     [keys_for_line], ax

        ; Everything back: the rate that the BIOS leaves (mode 3, full count), the mask, the vectors.
        cli
        mov     al, 36h
        out     77h, al
        xor     al, al
        out     71h, al
        out     71h, al
        mov     al, [old_mask]
        out     02h, al
        sti
        push    ds
        lds     dx, [old08]
        mov     ax, 2508h
        int     21h
        pop     ds
        push    ds
        lds     dx, [old09]
        mov     ax, 2509h
        int     21h
        pop     ds

        mov     dx, crlf
        mov     ah, 09h
        int     21h
        mov     dx, ticks_text
        mov     ah, 09h
        int     21h
        mov     ax, [ticks_in_two]
        call    print_number
        mov     dx, keys_text
        mov     ah, 09h
        int     21h
        mov     ax, [keys_for_line]
        call    print_number
        mov     dx, line_text
        mov     ah, 09h
        int     21h
        xor     bx, bx
        mov     bl, [line + 1]
        mov     byte [line + 2 + bx], '$'
        mov     dx, line + 2
        mov     ah, 09h
        int     21h
        mov     dx, crlf
        mov     ah, 09h
        int     21h
        mov     ax, 4C00h
        int     21h

; Waits until DOS's seconds change.
next_second:
        mov     ah, 2Ch
        int     21h
        mov     bl, dh
.wait:
        mov     ah, 2Ch
        int     21h
        cmp     dh, bl
        je      .wait
        ret

; AX in decimal.
print_number:
        mov     bx, 10
        xor     cx, cx
.digit:
        xor     dx, dx
        div     bx
        push    dx
        inc     cx
        test    ax, ax
        jnz     .digit
.print:
        pop     dx
        add     dl, '0'
        mov     ah, 02h
        int     21h
        loop    .print
        ret

on_timer:
        inc     word [cs:ticks]
        jmp     far [cs:old08]

on_key:
        inc     word [cs:keys]
        jmp     far [cs:old09]

ready_text:     db      "READY", 13, 10, "$"
ticks_text:     db      "TICKS=$"
keys_text:      db      " KEYS=$"
line_text:      db      " LINE=$"
crlf:           db      13, 10, "$"

old08:          dd      0
old09:          dd      0
old_mask:       db      0
ticks:          dw      0
keys:           dw      0
keys_for_line:  dw      0
ticks_at_start: dw      0
ticks_in_two:   dw      0
line:           db      60, 0
                times 62 db 0
