; Under DOS: PITLOOP <counter><mode>, as in PITLOOP 02. Runs the interval timer's counter 0 or 2 in mode 2 or 3
; with the count COUNT and, with interrupts off, latches and reads it READS times in a tight loop. The counts
; that each read went down by, modulo COUNT (each half period of mode 3 counts COUNT down by two), are added
; up, and the ARTIC counter is read before and after. Prints DOWN=<the sum> MOST=<the most that one read went
; down by> ARTIC=<ARTIC ticks>, or USAGE. Counter 0 is left as the BIOS leaves it, counter 2 waiting for a
; count.

%include "dos.inc"

COUNT   equ     4096
READS   equ     500

start:
        FIRST_LETTER
        sub     al, '0'
        mov     cl, al                  ; the counter
        lodsb
        sub     al, '0'                 ; the mode
        cmp     cl, 0
        je      .counter_ok
        cmp     cl, 2
        jne     .usage
.counter_ok:
        cmp     al, 2
        je      .mode_ok
        cmp     al, 3
        jne     .usage
.mode_ok:
        mov     dx, 71h
        add     dl, cl
        add     dl, cl                  ; the counter's port
        mov     [count_port], dx
        mov     bl, cl
        ror     bl, 2                   ; the counter's number in bits 6-7
        mov     [latch_command], bl
        shl     al, 1
        or      al, bl
        or      al, 30h                 ; both bytes, the mode
        cli
        out     77h, al
        mov     ax, COUNT
        out     dx, al
        mov     al, ah
        out     dx, al

        call    read_count
        mov     bp, ax                  ; the count before
        in      ax, 5Ch
        mov     [first_tick], ax
        mov     cx, READS
        xor     di, di                  ; the sum
        xor     bx, bx                  ; the most in one read
.read:
        call    read_count
        xchg    ax, bp
        sub     ax, bp                  ; the count before less the count now
        jae     .down
        add     ax, COUNT               ; the counter reloaded in between
.down:
        add     di, ax
        cmp     ax, bx
        jbe     .not_most
        mov     bx, ax
.not_most:
        loop    .read
        in      ax, 5Ch
        mov     [last_tick], ax

        ; Counter 0 as the BIOS leaves it; counter 2 as the BIOS leaves it before a serial set-up.
        cmp     byte [latch_command], 0
        jne     .counter2
        mov     al, 36h
        out     77h, al
        xor     al, al
        out     71h, al
        out     71h, al
        jmp     .put_back
.counter2:
        mov     al, 0B6h
        out     77h, al
.put_back:
        sti

        PRINT   down_text
        mov     ax, di
        push    bx
        call    print_number
        PRINT   most_text
        pop     ax
        call    print_number
        PRINT   artic_text
        mov     ax, [last_tick]
        sub     ax, [first_tick]
        call    print_number
        PRINT   crlf
        EXIT
.usage:
        PRINT   usage_text
        EXIT

; The counter's count through a latch command, in AX. Changes DX.
read_count:
        mov     al, [latch_command]
        out     77h, al
        mov     dx, [count_port]
        in      al, dx
        mov     ah, al
        in      al, dx
        xchg    al, ah
        ret

        PRINT_NUMBER_ROUTINE

down_text:      db      "DOWN=$"
most_text:      db      " MOST=$"
artic_text:     db      " ARTIC=$"
usage_text:     db      "USAGE", 13, 10, "$"
crlf:           db      13, 10, "$"

count_port:     dw      0
latch_command:  db      0
first_tick:     dw      0
last_tick:      dw      0
