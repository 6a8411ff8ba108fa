; Under DOS: talks to the emulator's control port at 07EFh as a utility does. Without an argument it sends
; each byte string of a table, reads the reply to its NUL and prints it in brackets, then a line of the rest:
;
;   [MGE][C][80286][10MHz][4][80286][][][80286][10MHz][4][MGE]
;   HALF=10|MGE INS=80286 END=0 OTHER=[]
;
; the table being "MGE", "ver", "cpu", "clock", "multiple", "xxcpu", "CPU", "credit", "clockcpu",
; "cpuclock", "mul" and "tiple" sent apart, and "MGEx". HALF is the first two characters of the clock's reply,
; then the reply of "MGE" sent in the middle of reading it; INS the reply of "cpu" sent with REP OUTSB and
; read with REP INSB, five reads, a 00h shown as '.'; END the number of reads past the end of that reply that did not give 00h; OTHER what
; 07EFh gives after "ver" was sent to 07EEh and to 0FEFh.
;
; With the argument H: writes 5Ah into memory switch 7, sends "xxhardwarereset" and waits for the reset.
; With the argument S: sends "cl", prints "SENT" and waits for a key; then sends "ock", reads two
; characters, prints "READ" and waits for a key; then prints the rest of the reply as "REST=[...]".
; With the argument P: prints "WAITING", lets DOS's clock pass two seconds, writes POWER.TXT (4096 bytes,
; byte n being n mod 251) to the current drive, closes it, has DOS write its buffers and sends "poweroff".

%include "dos.inc"

CONTROL         equ     07EFh
MODE1           equ     68h
SWITCH_WRITE_ON equ     0Dh
SWITCH_WRITE_OFF equ    0Ch
SWITCH_7        equ     3FFAh           ; in segment A000h

start:
        cld
        cmp     byte [80h], 0
        je      .table
        mov     al, [82h]
        and     al, 0DFh
        cmp     al, 'H'
        je      reset
        cmp     al, 'S'
        je      halves
        cmp     al, 'P'
        je      power_off
.table:
        mov     si, table
.entry:
        lodsb
        test    al, al
        jz      .half
        mov     cl, al
        xor     ch, ch
        call    send
        cmp     byte [si], 0FFh         ; the next part goes with this one
        je      .joined
        call    show_reply
        jmp     .entry
.joined:
        inc     si
        jmp     .entry

.half:
        PRINT   msg_half
        mov     si, word_clock
        mov     cx, 5
        call    send
        call    read_char
        call    put_char
        call    read_char
        call    put_char
        mov     dl, '|'
        mov     ah, 02h
        int     21h
        mov     si, word_mge
        mov     cx, 3
        call    send
        call    print_reply

        PRINT   msg_ins
        mov     si, word_cpu
        mov     cx, 3
        mov     dx, CONTROL
        rep outsb
        mov     di, buffer
        mov     cx, 5
        push    ds
        pop     es
        rep insb
        mov     byte [di], '$'
        mov     di, buffer              ; a NUL read shows as '.'
        mov     cx, 5
.dot:   cmp     byte [di], 0
        jne     .shown
        mov     byte [di], '.'
.shown: inc     di
        loop    .dot
        PRINT   buffer
        PRINT   msg_end
        mov     dx, CONTROL
        xor     bx, bx
        mov     cx, 3
.past:  in      al, dx
        test    al, al
        jz      .zero
        inc     bx
.zero:  loop    .past
        mov     ax, bx
        call    print_number

        PRINT   msg_other
        mov     dx, CONTROL - 1
        call    send_ver
        mov     dx, CONTROL + 0800h
        call    send_ver
        call    show_reply
        PRINT   crlf
        EXIT

reset:
        mov     ax, 0A000h
        mov     es, ax
        cli
        mov     al, SWITCH_WRITE_ON
        out     MODE1, al
        mov     byte [es:SWITCH_7], 5Ah
        mov     al, SWITCH_WRITE_OFF
        out     MODE1, al
        sti
        PRINT   msg_resetting
        mov     si, word_reset
        mov     cx, word_reset_end - word_reset
        call    send
.wait:  jmp     .wait

halves:
        mov     si, word_clock
        mov     cx, 2
        call    send
        PRINT   msg_sent
        call    wait_key
        mov     si, word_clock + 2
        mov     cx, 3
        call    send
        call    read_char
        call    read_char
        PRINT   msg_read
        call    wait_key
        PRINT   msg_rest
        call    show_reply
        PRINT   crlf
        EXIT

power_off:
        PRINT   msg_waiting
        mov     bl, 3
.tick:  mov     ah, 2Ch
        int     21h
        mov     bh, dh
.same:  mov     ah, 2Ch
        int     21h
        cmp     dh, bh
        je      .same
        dec     bl
        jnz     .tick
        mov     di, file_data
        push    ds
        pop     es
        xor     ax, ax
        mov     cx, 4096
.fill:  stosb
        inc     al
        cmp     al, 251
        jb      .next
        xor     al, al
.next:  loop    .fill
        CREATE_AND_WRITE file_name, file_data, 4096, .failed
        mov     ah, 3Eh
        int     21h
        mov     ah, 0Dh
        int     21h
        mov     si, word_power
        mov     cx, word_power_end - word_power
        call    send
.gone:  jmp     .gone
.failed:
        PRINT   msg_failed
        EXIT

wait_key:
        mov     ah, 08h
        int     21h
        ret

; Sends "ver" to the port at DX.
send_ver:
        mov     si, word_ver
        mov     cx, 3
.byte:  lodsb
        out     dx, al
        loop    .byte
        ret

; Sends CX bytes from SI to the control port; SI ends behind them.
send:
        mov     dx, CONTROL
.byte:  lodsb
        out     dx, al
        loop    .byte
        ret

read_char:
        mov     dx, CONTROL
        in      al, dx
        ret

put_char:
        mov     dl, al
        mov     ah, 02h
        int     21h
        ret

; Prints the rest of the reply, in brackets.
show_reply:
        mov     dl, '['
        mov     ah, 02h
        int     21h
        call    print_reply
        mov     dl, ']'
        mov     ah, 02h
        int     21h
        ret

; Prints the reply up to its NUL; at most 20 characters.
print_reply:
        mov     cx, 20
.char:  call    read_char
        test    al, al
        jz      .done
        push    cx
        call    put_char
        pop     cx
        loop    .char
.done:  ret

        PRINT_ROUTINE
        PRINT_NUMBER_ROUTINE

; Each entry: its length and its bytes, the reply read behind it unless a byte FFh follows. A 0 ends it.
table:
        db      3, "MGE"
        db      3, "ver"
        db      3, "cpu"
        db      5, "clock"
        db      8, "multiple"
        db      5, "xxcpu"
        db      3, "CPU"
        db      6, "credit"
        db      8, "clockcpu"
        db      8, "cpuclock"
        db      3, "mul", 0FFh
        db      5, "tiple"
        db      4, "MGEx"
        db      0

word_clock:     db      "clock"
word_mge:       db      "MGE"
word_cpu:       db      "cpu"
word_ver:       db      "ver"
word_reset:     db      "xxhardwarereset"
word_reset_end:
word_power:     db      "poweroff"
word_power_end:
file_name:      db      "POWER.TXT", 0
msg_waiting:    db      "WAITING", 13, 10, "$"
msg_failed:     db      "FAILED", 13, 10, "$"

msg_half:       db      13, 10, "HALF=$"
msg_ins:        db      " INS=$"
msg_end:        db      " END=$"
msg_other:      db      " OTHER=$"
msg_resetting:  db      "RESETTING", 13, 10, "$"
msg_sent:       db      "SENT", 13, 10, "$"
msg_read:       db      "READ", 13, 10, "$"
msg_rest:       db      "REST=$"
crlf:           db      13, 10, "$"
buffer:         times 8 db 0
file_data:
