; Under DOS: reads the bus mouse until the test writes a nonzero byte at 0000:03FCh, then says what it saw.
; Its command line: a letter, I to read the counts in the mouse's interrupt or P to read them in a loop
; outside it; a letter, D to write and delete a file over and over meanwhile or N for nothing; and the
; interrupt rate, 0 to 3, for port BFDBh. The interrupts are counted either way, beside the timer's, which
; runs at 100 Hz. Each reading latches both counts and reads their nibbles; the buttons are counted as
; presses, from up to down.

%include "dos.inc"

BLOCK   equ     4096

PORT_A  equ     7FD9h
PORT_C  equ     7FDDh
LATCH   equ     80h
SEL_Y   equ     40h
SEL_HI  equ     20h
INT_OFF equ     10h

start:
        mov     si, 81h
        call    next_letter
        mov     [reader], al
        call    next_letter
        mov     [disk], al
        call    next_letter
        sub     al, '0'
        and     al, 3
        mov     dx, 0BFDBh
        out     dx, al

        BORROW_SIGNAL saved_signal

        HOOK_VECTOR 08h, on_timer, old08
        HOOK_VECTOR 15h, on_mouse, old15
        push    ds
        pop     es
        TIMER_RATE 100, old_mask
        cli
        in      al, 0Ah
        mov     [old_slave_mask], al
        and     al, ~(1 << 5) & 0FFh
        out     0Ah, al
        in      al, 02h
        and     al, ~(1 << 7) & 0FFh    ; the slave's cascade
        out     02h, al
        mov     dx, PORT_A
        in      al, dx
        and     al, 0F0h
        mov     [lines_at_rest], al
        mov     al, 0                   ; the interrupts on, no latch
        mov     dx, PORT_C
        out     dx, al
        sti
        PRINT   ready_text

.loop:
        cmp     byte [reader], 'P'
        jne     .no_poll
        cli
        call    read_mouse
        sti
.no_poll:
        cmp     byte [disk], 'D'
        jne     .no_disk
        call    disk_work
.no_disk:
        push    es
        push    0
        pop     es
        cmp     byte [es:SIGNAL], 0
        pop     es
        je      .loop

        cli
        call    read_mouse              ; what came since the last reading
        mov     al, INT_OFF
        mov     dx, PORT_C
        out     dx, al
        mov     al, [old_slave_mask]
        out     0Ah, al
        sti
        TIMER_BACK old_mask
        RESTORE_VECTOR 08h, old08
        RESTORE_VECTOR 15h, old15

        PRINT   crlf
        PRINT   ints_text
        mov     ax, [ints]
        call    print_number
        PRINT   ticks_text
        mov     ax, [ticks]
        call    print_number
        PRINT   x_text
        mov     ax, [sum_x]
        call    print_signed
        PRINT   y_text
        mov     ax, [sum_y]
        call    print_signed
        PRINT   left_text
        mov     ax, [left_presses]
        call    print_number
        PRINT   right_text
        mov     ax, [right_presses]
        call    print_number
        PRINT   lines_text
        mov     al, [lines_at_rest]
        call    print_hex_byte
        PRINT   readings_text
        mov     ax, [readings]
        call    print_number
        PRINT   disk_text
        mov     ax, [disk_rounds]
        call    print_number
        PRINT   errors_text
        mov     ax, [disk_errors]
        call    print_number
        PRINT   crlf
        SIGNAL_BACK saved_signal
        EXIT

; AL = the next letter of the command line at SI, upper case.
next_letter:
        lodsb
        cmp     al, ' '
        je      next_letter
        cmp     al, 'a'
        jb      .done
        sub     al, 'a' - 'A'
.done:
        ret

; Latches both counts, adds them to the sums, and counts the buttons' presses. For interrupts off.
read_mouse:
        push    ax
        push    bx
        push    dx
        mov     dx, PORT_C
        mov     al, LATCH
        out     dx, al
        call    read_count
        add     [cs:sum_x], ax
        mov     al, LATCH | SEL_Y
        call    read_count
        add     [cs:sum_y], ax
        mov     dx, PORT_A
        in      al, dx
        mov     bl, [cs:buttons]        ; set bits: up
        mov     [cs:buttons], al
        not     al
        and     al, bl                  ; up before, down now
        test    al, 80h
        jz      .no_left
        inc     word [cs:left_presses]
.no_left:
        test    al, 20h
        jz      .no_right
        inc     word [cs:right_presses]
.no_right:
        mov     dx, PORT_C
        xor     al, al
        out     dx, al
        inc     word [cs:readings]
        pop     dx
        pop     bx
        pop     ax
        ret

; AX = the signed count that port C's selection AL (latched) names, from its two nibbles. DX = port C.
read_count:
        push    bx
        push    cx
        mov     cl, al
        mov     dx, PORT_C
        out     dx, al
        mov     dx, PORT_A
        in      al, dx
        and     al, 0Fh
        mov     bl, al
        mov     al, cl
        or      al, SEL_HI
        mov     dx, PORT_C
        out     dx, al
        mov     dx, PORT_A
        in      al, dx
        shl     al, 4
        or      al, bl
        cbw
        mov     dx, PORT_C
        pop     cx
        pop     bx
        ret

; Writes a file of BLOCK bytes and deletes it.
disk_work:
        CREATE_AND_WRITE file_name, buffer, BLOCK, .failed
        cmp     ax, BLOCK
        jne     .failed
        mov     ah, 3Eh
        int     21h
        jc      .failed
        mov     ah, 41h
        mov     dx, file_name
        int     21h
        jc      .failed
        inc     word [disk_rounds]
        ret
.failed:
        inc     word [disk_errors]
        ret

print_signed:
        test    ax, ax
        jns     .positive
        push    ax
        mov     dl, '-'
        mov     ah, 02h
        int     21h
        pop     ax
        neg     ax
.positive:
        jmp     print_number

        PRINT_NUMBER_ROUTINE
        PRINT_HEX_ROUTINE

on_timer:
        COUNT_AND_GO_ON ticks, old08

on_mouse:
        push    ax
        inc     word [cs:ints]
        cmp     byte [cs:reader], 'I'
        jne     .eoi
        call    read_mouse
.eoi:   EOI_SLAVE
        pop     ax
        iret

file_name:      db      "A:\M.DAT", 0
ready_text:     db      "READY", 13, 10, "$"
crlf:           db      13, 10, "$"
ints_text:      db      "INTS=$"
ticks_text:     db      " TICKS=$"
x_text:         db      " X=$"
y_text:         db      " Y=$"
left_text:      db      " LEFT=$"
right_text:     db      " RIGHT=$"
lines_text:     db      " LINES=$"
readings_text:  db      13, 10, "READINGS=$"
disk_text:      db      " DISK=$"
errors_text:    db      " ERRORS=$"

reader:         db      0
disk:           db      0
buttons:        db      0FFh
lines_at_rest:  db      0
old08:          dd      0
saved_signal:   dd      0
old15:          dd      0
old_mask:       db      0
old_slave_mask: db      0
ints:           dw      0
ticks:          dw      0
sum_x:          dw      0
sum_y:          dw      0
left_presses:   dw      0
right_presses:  dw      0
readings:       dw      0
disk_rounds:    dw      0
disk_errors:    dw      0
buffer:
