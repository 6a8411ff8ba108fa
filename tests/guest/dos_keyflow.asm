; A DOS program that watches the keys flow from the keyboard's 8251 to the BIOS, as a game that reads the
; port itself does, for a test that presses keys as a person and a fast player do.
;
;   KEYFLOW C   takes request 1 before the BIOS: reads each byte at 41h, keeps it, and goes on to the BIOS's
;               handler, which reads it again
;   KEYFLOW P   masks request 1 and polls the 8251's receiver itself: the BIOS sees nothing
;
; At each signal 1 of the test it prints, each behind its label and in hex: the bytes that came since the
; last, sixteen to a line; every word that the BIOS has for INT 18h AH=05h, eight to a line; the shift state
; (AH=02h) and key groups 0-15 (AH=04h). The signal FFh ends it.
;
; The test signals by writing a nonzero byte at 0000:03FCh, the vector of INT FFh; the program clears it.

%include "dos.inc"

KEY_DATA        equ     41h
KEY_STATUS      equ     43h
RECEIVE_READY   equ     02h
LOG_SIZE        equ     250
WORDS_KEPT      equ     20

start:
        FIRST_LETTER
        mov     [mode], al
        BORROW_SIGNAL saved_signal
        PRINT   hello
        cmp     byte [mode], 'P'
        je      polled

        cli
        HOOK_VECTOR 09h, on_key, old09
        sti
.wait:  call    wait_signal
        cmp     al, 0FFh
        je      .end
        call    report
        jmp     .wait
.end:   cli
        RESTORE_VECTOR 09h, old09
        sti
        jmp     finish

polled:
        cli
        in      al, 02h
        mov     [old_mask], al
        or      al, 02h
        out     02h, al
        sti
.poll:  in      al, KEY_STATUS
        test    al, RECEIVE_READY
        jz      .signal
        in      al, KEY_DATA
        call    keep
.signal:
        push    ds
        xor     ax, ax
        mov     ds, ax
        mov     al, [SIGNAL]
        cmp     al, 0
        je      .none
        mov     byte [SIGNAL], 0
.none:  pop     ds
        cmp     al, 0
        je      .poll
        cmp     al, 0FFh
        je      .end
        call    report
        jmp     .poll
.end:   cli
        mov     al, [old_mask]
        out     02h, al
        sti
        jmp     finish

finish:
        mov     ax, 0C00h               ; nothing of this for the prompt
        int     21h
        PRINT   bye
        SIGNAL_BACK saved_signal
        EXIT

; The byte in AL into the log, unless it is full.
keep:
        push    bx
        mov     bx, [cs:count]
        cmp     bx, LOG_SIZE
        jae     .full
        mov     [cs:log + bx], al
        inc     word [cs:count]
.full:  pop     bx
        ret

; Takes what the BIOS has before DOS is called, whose console takes the function keys into a buffer of its
; own as it looks for CTRL+C.
report:
        xor     di, di
.take:  mov     ah, 05h
        int     18h
        cmp     bh, 0
        je      .taken
        mov     [words + di], ax
        add     di, 2
        cmp     di, 2 * WORDS_KEPT
        jb      .take
.taken: mov     [word_bytes], di
        mov     ah, 02h
        int     18h
        mov     [state], al
        xor     cx, cx
.group: mov     al, cl
        mov     ah, 04h
        int     18h
        mov     bx, cx
        mov     [state + 1 + bx], ah
        inc     cl
        cmp     cl, 16
        jb      .group

        PRINT   key_label
        xor     si, si
.byte:  cli
        cmp     si, [count]
        jae     .logged
        sti
        call    line_every_16
        mov     al, [log + si]
        call    print_hex_byte
        call    space
        inc     si
        jmp     .byte
.logged:
        mov     word [count], 0
        sti
        call    new_line
        PRINT   bios_label
        xor     si, si
.word:  cmp     si, [word_bytes]
        jae     .words_done
        test    si, 0Fh                 ; eight to a line
        jnz     .same_line
        test    si, si
        jz      .same_line
        call    new_line
.same_line:
        mov     ax, [words + si]
        call    print_hex_word
        call    space
        add     si, 2
        jmp     .word
.words_done:
        call    new_line
        PRINT   state_label
        mov     al, [state]
        call    print_hex_byte
        call    space
        mov     si, 1
.state: mov     al, [state + si]
        call    print_hex_byte
        inc     si
        cmp     si, 17
        jb      .state
new_line:
        mov     dx, crlf
        jmp     print

; A new line before the 17th byte, the 33rd and so on: SI counts them.
line_every_16:
        test    si, 0Fh
        jnz     .same
        test    si, si
        jz      .same
        call    new_line
.same:  ret

on_key:
        push    ax
        in      al, KEY_DATA
        call    keep
        pop     ax
        jmp     far [cs:old09]

        WAIT_SIGNAL_ROUTINE
        PRINT_ROUTINE
        PRINT_HEX_ROUTINE

space:
        mov     dx, blank
        jmp     print

hello           db      "[", 13, 10, "$"
bye             db      "]", 13, 10, "$"
blank           db      " $"
key_label       db      "K: $"
bios_label      db      "B: $"
state_label     db      "S: $"
crlf            db      13, 10, "$"
mode            db      0
old_mask        db      0
old09           dd      0
saved_signal    dd      0
count           dw      0
word_bytes      dw      0
words           times WORDS_KEPT dw 0
state           times 17 db 0
log             times LOG_SIZE db 0
