; A DOS program that reports, at each signal of the test, what the keyboard BIOS holds: every key word
; that waits (INT 18h AH=05h, so the buffer is empty again), the shift state (AH=02h) and key groups 0-15
; (AH=04h), on one line:
;
;   <NN w w w ...|SS:GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG>
;
; NN counts the reports from 01 on. The test signals by writing a nonzero byte at 0000:03FCh, the vector of
; INT FFh; the program clears it, and ends at the signal FFh.

%include "dos.inc"

start:
        BORROW_SIGNAL saved_vector
        PRINT   hello

report:
        call    wait_signal
        cmp     al, 0FFh
        je      finish
        ; Everything is taken from the BIOS before DOS prints anything: DOS looks at the keys waiting
        ; while it writes, and may take one for itself.
        mov     di, words
.take:  mov     ah, 05h
        int     18h
        cmp     bh, 0
        je      .state
        stosw
        cmp     di, words_end
        jb      .take
.state: mov     [words_count], di
        mov     ah, 02h
        int     18h
        mov     [shift_state], al
        xor     cx, cx
        mov     di, groups
.group: mov     al, cl
        mov     ah, 04h
        int     18h
        mov     al, ah
        stosb
        inc     cl
        cmp     cl, 16
        jb      .group

        PRINT   open
        inc     byte [reports]
        mov     al, [reports]
        call    print_hex_byte
        mov     si, words
.word:  cmp     si, [words_count]
        jae     .shown
        call    space
        lodsw
        call    print_hex_word
        jmp     .word
.shown: PRINT   bar
        mov     al, [shift_state]
        call    print_hex_byte
        PRINT   colon
        mov     si, groups
.byte:  lodsb
        call    print_hex_byte
        cmp     si, groups + 16
        jb      .byte
        PRINT   close
        jmp     report

finish:
        PRINT   bye
        SIGNAL_BACK saved_vector
        EXIT

        WAIT_SIGNAL_ROUTINE

        PRINT_HEX_ROUTINE
        CHARACTER_ROUTINE

hello   db      "[", 13, 10, "$"
bye     db      "]", 13, 10, "$"
open    db      "<$"
bar     db      "|$"
colon   db      ":$"
close   db      ">", 13, 10, "$"
reports db      0
shift_state db  0
words_count dw  0
groups  times 16 db 0
words   times 16 dw 0
words_end:
saved_vector dd 0
