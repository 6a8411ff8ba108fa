; Under DOS: a character device driver, MGEBOX, loaded by DEVICE= in CONFIG.SYS. What is written to it is kept
; in a buffer of its own, and reading gives it back from the start, then a Ctrl-Z, after which the next read
; begins again; a write after a read begins a new message. At its initialisation it hooks INT 18h and the
; timer, and counts the calls and the ticks; an IOCTL read gives the counts and what it found at its
; initialisation: the memory size byte of the BIOS and the keys waiting then. Before its banner it pauses
; for 100 ms through the BIOS's interval timer, whose ticks its hook counts too.

%include "driver.inc"

BUFFER_SIZE     equ     4096
PAUSE_PERIODS   equ     10              ; of 10 ms
EOF             equ     1Ah

RQ_ANSWER       equ     13              ; the byte of a non-destructive read
BUSY            equ     0200h

header:
        dd      -1
        dw      0C000h                  ; a character device with IOCTL
        dw      strategy
        dw      interrupt
        db      "MGEBOX  "

request:        dd      0
old18:          dd      0
old08:          dd      0
; What an IOCTL read gives.
counts:
int18_calls:    dw      0
ticks:          dw      0
stored:         dw      0
memory_byte:    db      0
keys_at_init:   db      0
COUNTS_SIZE     equ     $ - counts
read_at:        dw      0
read_since:     db      0               ; a read came after the last write

        STRATEGY_ROUTINE

on_int18:
        inc     word [cs:int18_calls]
        jmp     far [cs:old18]

on_timer:
        inc     word [cs:ticks]
        jmp     far [cs:old08]

; The end of the interval, called by the BIOS.
on_interval:
        mov     byte [cs:interval_over], 1
        iret
interval_over:  db      0

        REQUEST_TAKEN
        cmp     al, 0
        je      .init
        cmp     al, 3
        je      .ioctl_read
        cmp     al, 4
        je      .read
        cmp     al, 5
        je      .peek
        cmp     al, 8
        je      .write
        cmp     al, 9
        je      .write
        cmp     al, 7
        je      .flush
        cmp     al, 16
        jbe     .end                    ; status and flushes: done
        mov     word [es:bx + RQ_STATUS], ERROR_UNKNOWN
        jmp     .end

.init:
        call    initialise
        jmp     .end

.ioctl_read:
        mov     cx, [es:bx + RQ_COUNT]
        cmp     cx, COUNTS_SIZE
        jbe     .ioctl_count
        mov     cx, COUNTS_SIZE
.ioctl_count:
        mov     [es:bx + RQ_COUNT], cx
        les     di, [es:bx + RQ_ADDRESS]
        mov     si, counts
        rep     movsb
        jmp     .end

.read:
        cmp     word [es:bx + RQ_COUNT], 0
        je      .end
        mov     byte [read_since], 1
        mov     si, [read_at]
        mov     cx, [stored]
        sub     cx, si
        jnz     .some
        ; All given: a Ctrl-Z, and the next read begins again.
        mov     word [read_at], 0
        mov     word [es:bx + RQ_COUNT], 1
        les     di, [es:bx + RQ_ADDRESS]
        mov     al, EOF
        stosb
        jmp     .end
.some:
        cmp     cx, [es:bx + RQ_COUNT]
        jbe     .give
        mov     cx, [es:bx + RQ_COUNT]
.give:
        mov     [es:bx + RQ_COUNT], cx
        add     [read_at], cx
        add     si, buffer
        les     di, [es:bx + RQ_ADDRESS]
        rep     movsb
        jmp     .end

.peek:
        mov     si, [read_at]
        mov     al, EOF
        cmp     si, [stored]
        jae     .peeked
        mov     al, [buffer + si]
.peeked:
        mov     [es:bx + RQ_ANSWER], al
        jmp     .end

.flush:
        mov     word [read_at], 0
        jmp     .end

.write:
        cmp     byte [read_since], 0
        je      .append
        mov     byte [read_since], 0
        mov     word [stored], 0
.append:
        mov     cx, [es:bx + RQ_COUNT]
        mov     di, [stored]
        mov     ax, BUFFER_SIZE
        sub     ax, di
        cmp     cx, ax
        jbe     .room
        mov     cx, ax
.room:
        mov     [es:bx + RQ_COUNT], cx
        add     [stored], cx
        mov     word [read_at], 0
        add     di, buffer
        push    ds
        lds     si, [es:bx + RQ_ADDRESS]
        push    cs
        pop     es
        rep     movsb
        pop     ds

.end:   REQUEST_DONE

buffer:
        times BUFFER_SIZE db 0
resident_end:

; HOOK number, handler, cell: the vector kept in the far pointer at cell and pointed at the handler, in the
; table itself (ES on segment 0). Changes AX.
%macro HOOK 3
        mov     ax, [es:(%1) * 4]
        mov     [%3], ax
        mov     ax, [es:(%1) * 4 + 2]
        mov     [%3 + 2], ax
        mov     word [es:(%1) * 4], %2
        mov     [es:(%1) * 4 + 2], cs
%endmacro

; Gone once initialised. ES:BX is the request.
initialise:
        mov     word [es:bx + RQ_ADDRESS], resident_end
        mov     [es:bx + RQ_ADDRESS + 2], cs
        push    es
        push    bx
        xor     ax, ax
        mov     es, ax
        mov     al, [es:0501h]
        mov     [memory_byte], al
        mov     al, [es:0528h]          ; the keys in the BIOS's buffer
        mov     [keys_at_init], al
        cli
        HOOK    18h, on_int18, old18
        HOOK    08h, on_timer, old08
        sti
        mov     ah, 01h                 ; the BIOS at initialisation: is a key waiting?
        int     18h
        push    cs
        pop     es
        mov     bx, on_interval
        mov     cx, PAUSE_PERIODS
        mov     ah, 02h
        int     1Ch
.pause:
        sti
        hlt
        cmp     byte [interval_over], 0
        je      .pause
        mov     dx, banner
        mov     ah, 09h
        int     21h
        pop     bx
        pop     es
        ret

banner: db      "MGEBOX installed", 13, 10, "$"
