; Carries out the port accesses that a test appended to it (tests/support/port_script.h), then idles. Each
; interrupt that a sound board can raise is logged with its time and answered with a second script.
; It also runs as a boot sector.

%include "guest.inc"

TIME_STAMP      equ     5Ch             ; counts at 307.2 kHz

start_time      equ     results
log_count       equ     results + 2
log             equ     results + 4     ; pairs of words: request, time
LOG_SIZE        equ     63
bytes_read      equ     results + 256

STEP_OUT        equ     1               ; a step: this or STEP_IN, a byte, a port; 0 ends the script
STEP_IN         equ     2

        cli
        cld
        mov     ax, cs
        mov     ds, ax
        mov     es, ax
        mov     word [log_count], 0
        mov     di, bytes_read

        OUTB    00h, 11h
        OUTB    02h, 08h
        OUTB    02h, 80h
        OUTB    02h, 1Dh
        OUTB    02h, 77h                ; request 3 and the slave
        OUTB    08h, 11h
        OUTB    0Ah, 10h
        OUTB    0Ah, 07h
        OUTB    0Ah, 09h
        OUTB    0Ah, 0CBh               ; requests 10, 12 and 13
        SET_VECTOR 0Bh, request_3
        SET_VECTOR 12h, request_10
        SET_VECTOR 14h, request_12
        SET_VECTOR 15h, request_13

        mov     si, scripts
        call    run_script
        mov     bp, si                  ; the interrupts' script follows
        in      ax, TIME_STAMP
        mov     [start_time], ax
        sti
        DONE

%macro REQUEST 1
request_%1:
        mov     cx, %1
        jmp     interrupt
%endmacro

        REQUEST 3
        REQUEST 10
        REQUEST 12
        REQUEST 13

interrupt:
        mov     bx, [log_count]
        cmp     bx, LOG_SIZE
        jae     .answer
        inc     word [log_count]
        shl     bx, 2
        in      ax, TIME_STAMP
        mov     [log + bx], cx
        mov     [log + bx + 2], ax
.answer:
        mov     si, bp
        call    run_script
        OUTB    08h, 20h
        OUTB    00h, 20h
        iret

; Runs the script at SI and leaves SI behind it. What is read goes to DI.
run_script:
        lodsw
        mov     dx, [si]
        add     si, 2
        xchg    al, ah
        cmp     ah, STEP_OUT
        jb      .end
        ja      .in
        out     dx, al
        jmp     run_script
.in:    in      al, dx
        stosb
        jmp     run_script
.end:   ret

scripts:
