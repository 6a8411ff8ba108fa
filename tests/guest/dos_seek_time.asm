; A DOS program that times the head's movements as a disk utility does: the interval timer's counter 0 runs
; at 1 kHz and its interrupt, taken over from DOS for the while, counts milliseconds. First the disk BIOS
; (INT 1Bh on A:, the 1 MB interface): each call of the table prints its name, the status in AH in
; hexadecimal, the milliseconds that it took and the first two bytes that it read. Then B:, which holds a
; 2DD disk, the same way, through the 1 MB interface and, with port BEh switched, the 640 KB one, whose
; request 10 the BIOS's own handler serves. Then the controller itself, through the 1 MB interface's ports
; and request 11: SPECIFY, a SEEK far out and a RECALIBRATE, each printed with the result of SENSE INTERRUPT
; STATUS and the milliseconds until the interrupt. Then the 640 KB interface: port BEh switched to it, what
; ports 90h and C8h and BEh read, on the same line a SEEK of B: through C8h-CAh answered on request 10, then
; a sector of B: read by DMA channel 3, and BEh back.

%include "dos.inc"

FDC_STATUS      equ     90h
FDC_DATA        equ     92h
FDC_STATUS_640K equ     0C8h
FDC_DATA_640K   equ     0CAh
MODE_PORT       equ     0BEh

; CALL_1B name, AH, AL, CL, CH, BX: one INT 1Bh call, head 0, sector 1.
%macro CALL_1B 6
        db      %2, %3, %4, %5
        dw      %6
        db      %1, '$'
%endmacro

start:
        cld
        cli
        HOOK_VECTOR 08h, on_tick, old_tick
        sti
        TIMER_RATE 1000, old_mask

        mov     si, calls
        call    run_calls
        ; B: through the 640 KB interface, whose request 10 the BIOS's own handler takes.
        mov     al, 0
        out     MODE_PORT, al
        cli
        LET_IN_SLAVE 10, old_masks
        sti
        call    run_calls
        cli
        MASK_BACK_SLAVE 10, old_masks
        sti
        mov     al, 3
        out     MODE_PORT, al
        call    run_calls

        ; The controller itself: the BIOS's handlers of requests 11 and 10 are set aside.
        cli
        HOOK_VECTOR 13h, on_fdc_1m, old_1m
        HOOK_VECTOR 12h, on_fdc_640k, old_640k
        mov     word [cs:fdc_mode], 0
        LET_IN_SLAVE 11, old_masks
        sti
        mov     si, specify
        call    send
        mov     si, seek_far
        call    timed_seek
        mov     si, recalibrate
        call    timed_seek
        cli
        MASK_BACK_SLAVE 11, old_masks
        sti

        ; The 640 KB interface.
        mov     al, 0
        out     MODE_PORT, al
        PRINT   ports_text
        in      al, FDC_STATUS
        call    print_hex_byte
        call    space
        in      al, FDC_STATUS_640K
        call    print_hex_byte
        call    space
        in      al, MODE_PORT
        call    print_hex_byte
        call    space
        cli
        mov     word [cs:fdc_mode], 1
        LET_IN_SLAVE 10, old_masks
        sti
        mov     si, seek_640k
        call    timed_seek
        call    read_640k
        cli
        MASK_BACK_SLAVE 10, old_masks
        sti
        mov     al, 3
        out     MODE_PORT, al
        PRINT   back_text
        in      al, MODE_PORT
        call    print_hex_byte
        PRINT   crlf

        TIMER_BACK old_mask
        cli
        RESTORE_VECTOR 08h, old_tick
        RESTORE_VECTOR 13h, old_1m
        RESTORE_VECTOR 12h, old_640k
        sti
        PRINT   done_text
        EXIT

; SI: a table of calls, up to its 0FFh, which SI is left behind. Each prints its name, the status, the
; milliseconds and the first word that it read.
run_calls:
        cmp     byte [si], 0FFh
        je      .done
        push    si
        lea     dx, [si + 6]
        call    print
        pop     si
        mov     word [buffer], 0
        mov     ax, [si]
        xchg    al, ah
        mov     cx, [si + 2]
        mov     bx, [si + 4]
        add     si, 6
        push    si
        mov     dx, 0001h
        push    cs
        pop     es
        mov     bp, buffer
        mov     di, [cs:ticks]
        int     1Bh
        mov     dx, [cs:ticks]
        sub     dx, di
        push    dx
        mov     al, ah
        call    space
        call    print_hex_byte
        call    space
        pop     ax
        call    print_number
        call    space
        mov     ax, [buffer]
        xchg    al, ah
        call    print_hex_word
        PRINT   crlf
        pop     si
.skip:
        lodsb
        cmp     al, '$'
        jne     .skip
        jmp     run_calls
.done:
        inc     si
        ret

; SI: a command of the table below (its length, its bytes, its name). It is sent, the interrupt awaited for
; up to a second, SENSE INTERRUPT STATUS asked, and the name printed with its two bytes and the milliseconds.
timed_seek:
        mov     byte [cs:interrupted], 0
        mov     di, [cs:ticks]
        call    send
.wait:
        cmp     byte [cs:interrupted], 0
        jne     .came
        mov     ax, [cs:ticks]
        sub     ax, di
        cmp     ax, 1000
        jb      .wait
.came:
        mov     ax, [cs:interrupt_tick]
        sub     ax, di
        mov     [cs:elapsed], ax
        cmp     byte [cs:interrupted], 0
        jne     .sense
        mov     word [cs:elapsed], 9999
.sense:
        push    si
        mov     si, sense_interrupt
        call    send
        call    receive
        mov     [cs:status0], al
        call    receive
        mov     [cs:cylinder], al
        pop     si
        mov     dx, si
        call    print
        call    space
        mov     al, [cs:status0]
        call    print_hex_byte
        call    space
        mov     al, [cs:cylinder]
        call    print_hex_byte
        call    space
        mov     ax, [cs:elapsed]
        call    print_number
        PRINT   crlf
        ret

; A sector of B: by DMA channel 3 through the 640 KB interface: cylinder 20, head 0, sector 1 of 512 bytes.
; Prints the seven result bytes and the first two bytes read.
read_640k:
        mov     word [buffer], 0
        mov     al, 10h                 ; DMA mode
        out     0CCh, al
        mov     ax, cs
        mov     dx, ax
        shl     ax, 4
        shr     dx, 12
        add     ax, buffer
        adc     dl, 0
        DMA_TO_MEMORY 3, 512
        mov     byte [cs:interrupted], 0
        mov     di, [cs:ticks]
        mov     si, read_command
        call    send
.wait:
        cmp     byte [cs:interrupted], 0
        jne     .came
        mov     ax, [cs:ticks]
        sub     ax, di
        cmp     ax, 1000
        jb      .wait
.came:
        PRINT   read_text
        mov     bx, 7
.result:
        call    receive
        call    print_hex_byte
        call    space
        dec     bx
        jnz     .result
        mov     ax, [buffer]
        xchg    al, ah
        call    print_hex_word
        PRINT   crlf
        mov     al, 07h
        out     15h, al
        ret

; SI: a length and that many command bytes for the selected interface; SI is left behind them.
send:
        lodsb
        mov     cl, al
        xor     ch, ch
.byte:
        call    status_port
.ready:
        in      al, dx
        and     al, 0C0h
        cmp     al, 80h
        jne     .ready
        add     dx, 2
        lodsb
        out     dx, al
        loop    .byte
        ret

; AL: a result byte.
receive:
        call    status_port
        mov     cx, 0
.ready:
        in      al, dx
        and     al, 0D0h
        cmp     al, 0D0h
        je      .take
        loop    .ready
        mov     al, 0EEh
        ret
.take:
        add     dx, 2
        in      al, dx
        ret

status_port:
        mov     dx, FDC_STATUS
        cmp     word [cs:fdc_mode], 0
        je      .done
        mov     dx, FDC_STATUS_640K
.done:
        ret

space:
        push    ax
        push    dx
        mov     dl, ' '
        mov     ah, 02h
        int     21h
        pop     dx
        pop     ax
        ret

on_tick:
        COUNT_AND_RETURN ticks

; The seek's interrupt, on either interface: the time is taken, the results are left for the program.
on_fdc_1m:
on_fdc_640k:
        push    ax
        mov     ax, [cs:ticks]
        mov     [cs:interrupt_tick], ax
        mov     byte [cs:interrupted], 1
        EOI_SLAVE
        pop     ax
        iret

        PRINT_ROUTINE
        PRINT_NUMBER_ROUTINE
        PRINT_HEX_ROUTINE

calls:
        CALL_1B "SEEK0", 10h, 90h, 0, 3, 0
        CALL_1B "SEEK1", 10h, 90h, 1, 3, 0
        CALL_1B "READ1", 56h, 90h, 1, 3, 1024
        CALL_1B "READ31", 56h, 90h, 31, 3, 1024
        CALL_1B "READ76", 56h, 90h, 76, 3, 2048
        CALL_1B "TRACK76", 56h, 90h, 76, 3, 8192
        CALL_1B "SEEK44", 10h, 90h, 44, 3, 0
        CALL_1B "READ13", 56h, 90h, 13, 3, 4096
        CALL_1B "RECAL", 07h, 90h, 0, 3, 0
        CALL_1B "READ0", 56h, 90h, 0, 3, 1024
        ; B: holds a 2DD disk of 80 cylinders: through the 1 MB interface in double density, and not in
        ; high density.
        CALL_1B "DDREAD5", 56h, 11h, 5, 2, 512
        CALL_1B "DDREAD79", 56h, 11h, 79, 2, 1024
        CALL_1B "HDREAD79", 56h, 91h, 79, 2, 512
        CALL_1B "WRONG640K", 56h, 71h, 79, 2, 512
        db      0FFh
        ; Switched to the 640 KB interface: it reads B:, and the 1 MB one is refused.
        CALL_1B "KREAD40", 56h, 71h, 40, 2, 512
        CALL_1B "KREAD79", 56h, 71h, 79, 2, 512
        CALL_1B "KWRONG1M", 56h, 11h, 79, 2, 512
        db      0FFh
        ; Back on the 1 MB interface.
        CALL_1B "BACK", 56h, 11h, 0, 2, 512
        db      0FFh

specify:        db      3, 03h, 0C1h, 46h          ; step rate 4 ms (SRT 0Ch), DMA mode
seek_far:       db      3, 0Fh, 00h, 70
                db      "CSEEK70$"
recalibrate:    db      2, 07h, 00h
                db      "CRECAL$"
seek_640k:      db      3, 0Fh, 01h, 20
                db      "KSEEK20$"
sense_interrupt: db     1, 08h
read_command:   db      9, 46h, 01h, 20, 0, 1, 2, 9, 2Ah, 0FFh
read_text:      db      "KDMA $"

ports_text:     db      "640K $"
back_text:      db      "1M $"
done_text:      db      "DONE", 13, 10, "$"
crlf:           db      13, 10, "$"

ticks:          dw      0
interrupt_tick: dw      0
elapsed:        dw      0
interrupted:    db      0
fdc_mode:       dw      0
status0:          db      0
cylinder:          db      0
old_tick:       dd      0
old_1m:         dd      0
old_640k:       dd      0
old_mask:       db      0
old_masks:      db      0, 0

buffer:
