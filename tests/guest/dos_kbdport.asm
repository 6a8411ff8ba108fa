; A DOS program that takes the keyboard's request 1 itself, as games do, reads each byte from the 8251 at
; 41h and keeps it, and talks to the keyboard through the same port. It acts on the test's signals:
;
;   1    prints the bytes that came since the last 1, in hex, and forgets them
;   2    turns interrupts off until the test signals 3
;   4    sends the keyboard commands of `commands`, each once the replies of the last have come
;   5    resets the keyboard, as the BIOS does
;   6    turns the transmitter on and leaves it on, as a game that sets the lamps from time to time does
;   8    with interrupts off, sends the keyboard the identify command, whose answer waits, until the test
;        signals 3
;   FFh  gives vector 09h back, and resets the keyboard once more for the BIOS to hear the keys that are
;        down
;   7    prints the BIOS's shift state (INT 18h AH=02h) and key groups 0-15 (AH=04h), and ends
;
; The test signals by writing a nonzero byte at 0000:03FCh, the vector of INT FFh; the program clears it.

%include "dos.inc"

KEY_DATA        equ     41h
KEY_CONTROL     equ     43h
SEND_ENABLE     equ     17h     ; what the BIOS leaves (receiver on, errors reset), and the transmitter on
BIOS_COMMAND    equ     16h
LOG_SIZE        equ     200

start:
        BORROW_SIGNAL saved_signal
        cli
        HOOK_VECTOR 09h, on_key, old09
        sti
        PRINT   hello

main:
        call    wait_signal
        cmp     al, 1
        je      show_log
        cmp     al, 2
        je      masked
        cmp     al, 4
        je      send_commands
        cmp     al, 5
        je      reset
        cmp     al, 6
        je      transmitter_on
        cmp     al, 8
        je      identify
        cmp     al, 7
        je      bios_state
        cmp     al, 0FFh
        je      hand_back
        jmp     main

show_log:
        xor     si, si
.byte:  cmp     si, [count]
        jae     .done
        mov     al, [log + si]
        call    print_hex_byte
        PRINT   blank
        inc     si
        jmp     .byte
.done:  mov     word [count], 0
        PRINT   crlf
        jmp     main

masked:
        cli
.off:   push    ds
        xor     ax, ax
        mov     ds, ax
.wait:  cmp     byte [SIGNAL], 3
        jne     .wait
        mov     byte [SIGNAL], 0
        pop     ds
        sti
        jmp     main

send_commands:
        mov     al, SEND_ENABLE
        out     KEY_CONTROL, al
        mov     si, commands
.next:  lodsw                           ; AL the byte, AH how many replies it brings
        test    ah, ah
        jz      .done
        mov     bx, [count]
        add     bl, ah
        adc     bh, 0
        out     KEY_DATA, al
        mov     cx, 0FFFFh              ; far longer than the replies take
.wait:  cmp     [count], bx
        jae     .next
        in      al, KEY_CONTROL         ; a bus cycle or so of time
        loop    .wait
        jmp     .next
.done:  mov     al, BIOS_COMMAND
        out     KEY_CONTROL, al
        jmp     main

reset:
        call    reset_keyboard
        jmp     main

transmitter_on:
        mov     al, SEND_ENABLE
        out     KEY_CONTROL, al
        jmp     main

identify:
        cli
        mov     al, 9Fh
        out     KEY_DATA, al
        jmp     masked.off

hand_back:
        cli
        RESTORE_VECTOR 09h, old09
        sti
        call    reset_keyboard
        jmp     main

bios_state:
        mov     ah, 02h
        int     18h
        call    print_hex_byte
        PRINT   separator
        PRINT_KEY_GROUPS
        PRINT   bye
        mov     ax, 0C00h               ; the keys that the reset told the BIOS are not for the prompt
        int     21h
        SIGNAL_BACK saved_signal
        EXIT

; A pulse on the keyboard's reset line, then the receiver on.
reset_keyboard:
        mov     al, 3Ah
        out     KEY_CONTROL, al
        mov     al, 32h
        out     KEY_CONTROL, al
        mov     al, BIOS_COMMAND
        out     KEY_CONTROL, al
        ret

        WAIT_SIGNAL_ROUTINE

on_key:
        push    ax
        push    bx
        in      al, KEY_DATA
        mov     bx, [cs:count]
        cmp     bx, LOG_SIZE
        jae     .full
        mov     [cs:log + bx], al
        inc     word [cs:count]
.full:  mov     al, 20h
        out     00h, al
        pop     bx
        pop     ax
        iret

        PRINT_HEX_ROUTINE

; Each command byte with the number of replies it brings: the lamps (CAPS on), asked for; identify; the
; repeat rate; a command the keyboard does not know.
commands:
        db      9Dh, 1, 74h, 1
        db      9Dh, 1, 60h, 2
        db      9Fh, 3
        db      9Ch, 1, 00h, 1
        db      95h, 1
        db      0, 0

hello           db      "[", 13, 10, "$"
bye             db      "]", 13, 10, "$"
blank           db      " $"
separator       db      ": $"
crlf            db      13, 10, "$"

old09           dd      0
saved_signal    dd      0
count           dw      0
log             times LOG_SIZE db 0
