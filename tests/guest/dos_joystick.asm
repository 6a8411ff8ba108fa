; Under DOS: reads the joystick the way games do, through the I/O ports of the sound board's PSG: register
; 0Fh selects the stick, register 0Eh gives its lines (up, down, left, right and the two buttons, active low,
; with the board's interrupt jumper above them). Its command line: the chip's address port in three
; hexadecimal digits, and the stick, 1 or 2. It reads over and over; while the byte at 0000:03FCh is 1 it
; keeps every change of what it read, and it counts the keyboard's interrupts; when the byte is 2 it stops
; and says what it saw, and the key codes that came through to the BIOS's key buffer meanwhile.

%include "dos.inc"
%include "opn.inc"

KEEP    equ     64

PSG_PORT_A      equ     0Eh
PSG_PORT_B      equ     0Fh
PSG_MIXER       equ     07h
PORT_A_IN_B_OUT equ     0BFh            ; tones and noise off, port A an input, port B an output
SECOND_STICK    equ     40h
SELECT_BASE     equ     80h

start:
        mov     si, 81h
        call    next_hex
        mov     bx, ax
        call    next_hex
        shl     bx, 4
        or      bx, ax
        call    next_hex
        shl     bx, 4
        or      bx, ax
        mov     [base], bx
        call    next_hex
        mov     byte [select], SELECT_BASE
        cmp     al, 2
        jne     .first
        or      byte [select], SECOND_STICK
.first:
        BORROW_SIGNAL saved_signal

        HOOK_VECTOR 09h, on_key, old09
        push    ds
        pop     es
        mov     dx, [base]
        mov     ax, (PORT_A_IN_B_OUT << 8) | PSG_MIXER
        call    opn_at
        PRINT   ready_text

.waiting:
        call    read_stick
        mov     [last], al
        mov     word [key_ints], 0
        call    signal
        cmp     al, 0
        je      .waiting
        mov     al, [last]
        call    keep
.reading:
        call    read_stick
        cmp     al, [last]
        je      .same
        mov     [last], al
        call    keep
.same:
        call    signal
        cmp     al, 1
        je      .reading

        RESTORE_VECTOR 09h, old09
        ; What came to the key buffer, taken before DOS's console can look at it.
        xor     bx, bx
.drain:
        push    bx
        mov     ah, 01h                 ; a key waiting?
        int     18h
        cmp     bh, 0
        pop     bx
        je      .taken
        mov     ah, 00h
        int     18h
        cmp     bx, KEEP
        jae     .drain
        mov     [keys_read + bx], ah
        inc     bx
        jmp     .drain
.taken:
        mov     [key_words], bx
        PRINT   seen_text
        xor     si, si
.each:
        cmp     si, [kept]
        jae     .all_seen
        cmp     si, KEEP
        jae     .all_seen
        mov     al, [readings + si]
        call    print_hex_byte
        mov     dl, ' '
        mov     ah, 02h
        int     21h
        inc     si
        jmp     .each
.all_seen:
        PRINT   crlf
        PRINT   changes_text
        mov     ax, [kept]
        call    print_number
        PRINT   keys_text
        mov     ax, [key_ints]
        call    print_number
        PRINT   buffer_text
        xor     si, si
.print_keys:
        cmp     si, [key_words]
        jae     .drained
        mov     al, [keys_read + si]
        call    print_hex_byte
        mov     dl, ' '
        mov     ah, 02h
        int     21h
        inc     si
        jmp     .print_keys
.drained:
        PRINT   end_text
        SIGNAL_BACK saved_signal
        EXIT

; The stick's lines, selected anew each time, in AL.
read_stick:
        mov     dx, [base]
        mov     al, PSG_PORT_B
        mov     ah, [select]
        call    opn_at
        mov     al, PSG_PORT_A
        out     dx, al
        add     dx, 2
        in      al, dx
        ret

; Keeps AL as the next change.
keep:
        mov     bx, [kept]
        cmp     bx, KEEP
        jae     .full
        mov     [readings + bx], al
.full:
        inc     word [kept]
        ret

; The test's signal in AL.
signal:
        push    es
        push    0
        pop     es
        mov     al, [es:SIGNAL]
        pop     es
        ret

; The next hexadecimal digit of the command line at SI into AX, spaces skipped.
next_hex:
        lodsb
        cmp     al, ' '
        je      next_hex
        sub     al, '0'
        cmp     al, 9
        jbe     .digit
        sub     al, 'A' - '0' - 10
.digit:
        and     ax, 0Fh
        ret

on_key:
        inc     word [cs:key_ints]
        jmp     far [cs:old09]

        PRINT_NUMBER_ROUTINE
        PRINT_HEX_ROUTINE

        OPN_ROUTINES

ready_text:     db      "READY", 13, 10, "$"
seen_text:      db      13, 10, "SEEN=$"
crlf:           db      13, 10, "$"
changes_text:   db      "CHANGES=$"
keys_text:      db      " KEYINTS=$"
buffer_text:    db      " BUFFER=$"
end_text:       db      "END", 13, 10, "$"

old09:          dd      0
saved_signal:   dd      0
base:           dw      0
select:         db      0
last:           db      0
kept:           dw      0
key_ints:       dw      0
key_words:      dw      0
readings:       times KEEP db 0
keys_read:      times KEEP db 0
