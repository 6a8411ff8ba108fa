; A DOS program that reads the keyboard in the way that its command line names, and prints in hex what
; it got, for a test that types the keys and reads the screen.
;
;   KEYS B   INT 18h AH=00h until ESC: each AX
;   KEYS 8   INT 21h AH=08h until ESC: each AL
;   KEYS 7   INT 21h AH=07h until ESC
;   KEYS 6   INT 21h AH=06h DL=FFh, polled, until ESC
;   KEYS 1   INT 21h AH=01h until ESC
;   KEYS A   INT 21h AH=0Ah, one line: the count, then the bytes
;   KEYS W   waits for the test's signal, then: the BIOS's count, AH=01h's BH and AX, INT 21h AH=0Bh's AL,
;            and every word that AH=05h gives, then INT 21h AH=0Ch AL=0Bh's AL
;   KEYS S   for each signal of the test: the shift state (AH=02h), and key groups 0-15 (AH=04h);
;            ends at the signal FFh, dropping the keys that wait
;
; The test signals by writing a nonzero byte at 0000:03FCh, the vector of INT FFh; the program clears it.

%include "dos.inc"

start:
        FIRST_LETTER
        mov     [mode], al
        BORROW_SIGNAL saved_vector
        mov     dx, hello
        call    print

        mov     al, [mode]
        cmp     al, 'B'
        je      bios_read
        cmp     al, '8'
        je      dos_08
        cmp     al, '7'
        je      dos_07
        cmp     al, '6'
        je      dos_06
        cmp     al, '1'
        je      dos_01
        cmp     al, 'A'
        je      dos_0a
        cmp     al, 'W'
        je      type_ahead
        cmp     al, 'S'
        je      shift_states
        jmp     finish

bios_read:
        mov     ah, 00h
        int     18h
        push    ax
        call    print_hex_word
        call    space
        pop     ax
        cmp     al, 'z'
        jne     bios_read
        jmp     finish

dos_08:
        mov     ah, 08h
        int     21h
        jmp     dos_char
dos_07:
        mov     ah, 07h
        int     21h
        jmp     dos_char
dos_01:
        mov     ah, 01h
        int     21h
        jmp     dos_char
dos_06:
        mov     ah, 06h
        mov     dl, 0FFh
        int     21h
        jz      dos_06
dos_char:
        push    ax
        call    print_hex_byte
        call    space
        pop     ax
        cmp     al, 'z'
        je      finish
        mov     al, [mode]
        cmp     al, '8'
        je      dos_08
        cmp     al, '7'
        je      dos_07
        cmp     al, '1'
        je      dos_01
        jmp     dos_06

dos_0a:
        mov     dx, line
        mov     ah, 0Ah
        int     21h
        call    newline
        mov     al, [line + 1]
        call    print_hex_byte
        call    space
        mov     cl, [line + 1]
        xor     ch, ch
        mov     si, line + 2
        jcxz    .none
.byte:  lodsb
        call    print_hex_byte
        call    space
        loop    .byte
.none:  jmp     finish

type_ahead:
        call    wait_signal
        push    ds
        xor     ax, ax
        mov     ds, ax
        mov     al, [0528h]
        pop     ds
        call    print_hex_byte
        call    space
        mov     ah, 01h
        int     18h
        push    ax
        mov     al, bh
        call    print_hex_byte
        call    space
        pop     ax
        call    print_hex_word
        call    space
        mov     ah, 0Bh
        int     21h
        call    print_hex_byte
        call    colon
.next:  mov     ah, 05h
        int     18h
        cmp     bh, 0
        je      .empty
        call    print_hex_word
        call    space
        jmp     .next
.empty: call    colon
        mov     ax, 0C0Bh
        int     21h
        call    print_hex_byte
        jmp     finish

shift_states:
        call    wait_signal
        cmp     al, 0FFh
        jne     .show
        mov     ax, 0C00h               ; what was typed is not for the prompt
        int     21h
        jmp     finish
.show:
        call    newline
        mov     ah, 02h
        int     18h
        call    print_hex_byte
        call    colon
        PRINT_KEY_GROUPS
        jmp     shift_states

finish:
        mov     dx, bye
        call    print
        SIGNAL_BACK saved_vector
        EXIT

        WAIT_SIGNAL_ROUTINE

        PRINT_ROUTINE

space:
        mov     dx, blank
        jmp     print
colon:
        mov     dx, separator
        jmp     print
newline:
        mov     dx, crlf
        jmp     print

        PRINT_HEX_ROUTINE

hello   db      "[", "$"
bye     db      "]", 13, 10, "$"
blank   db      " $"
separator db    ": $"
crlf    db      13, 10, "$"
mode    db      0
saved_vector dd 0
line    db      20, 0
        times 22 db 0
