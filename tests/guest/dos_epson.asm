; Under DOS on the EPSON model: reads the reset status of port 0C03h at the prompt, after a reset through
; port F0h from real mode and after one from protected mode; switches the ROM bank through ports 043Fh and
; 043Dh and reads the jump at FFFF0h in each; writes the shadow of the second bank and has port 0C07h copy
; it in and restore it. Prints a line for each thing that differs, then "EPSON done".

%include "dos.inc"

RESET_STATUS    equ     0C03h
ROM_COPY        equ     0C07h
BANK_SELECT     equ     043Dh
BANK_ENABLE     equ     043Fh

start:
        cld
        mov     dx, RESET_STATUS
        in      al, dx
        mov     ah, 52h
        mov     si, at_prompt_text
        call    expect

        xor     bx, bx                  ; real mode
        call    reset_and_back
        mov     dx, RESET_STATUS
        in      al, dx
        mov     ah, 52h
        mov     si, after_real_text
        call    expect

        mov     bx, 1                   ; protected mode
        call    reset_and_back
        mov     dx, RESET_STATUS
        in      al, dx
        mov     ah, 50h
        mov     si, after_protected_text
        call    expect

        smsw    ax
        test    al, 1
        jz      .real
        PRINT   still_protected_text
.real:

        ; The ROM banks, with interrupts off: their handlers are in the bank that is switched away.
        push    0F000h
        pop     es
        cli
        mov     dx, BANK_SELECT
        mov     al, 02h                 ; not yet enabled: ignored
        out     dx, al
        mov     ax, [es:0FFF3h]
        mov     [seg_disabled], ax
        mov     dx, BANK_ENABLE
        mov     al, 42h
        out     dx, al
        mov     dx, BANK_SELECT
        mov     al, 02h
        out     dx, al
        mov     ax, [es:0FFF3h]
        mov     [seg_second], ax
        mov     ax, [es:0000h]          ; F0000h in the second bank: the BASIC copy
        mov     [second_f0000], ax

        ; The shadow: filled from the ROM, changed, copied in, and the bank restored.
        mov     dx, ROM_COPY
        mov     al, 0A6h
        out     dx, al
        mov     ax, [es:0000h]
        not     ax
        mov     [written], ax
        mov     [es:0000h], ax
        mov     ax, [es:0000h]
        mov     [before_commit], ax
        mov     dx, ROM_COPY
        mov     al, 2Ah
        out     dx, al
        mov     ax, [es:0000h]
        mov     [after_commit], ax
        mov     ax, [es:0FFF3h]
        mov     [seg_after_commit], ax
        mov     dx, ROM_COPY
        mov     al, 2Ch
        out     dx, al
        mov     ax, [es:0000h]
        mov     [after_restore], ax

        mov     dx, BANK_SELECT
        mov     al, 00h
        out     dx, al
        mov     ax, [es:0FFF3h]
        mov     [seg_first], ax
        mov     dx, BANK_ENABLE
        mov     al, 40h
        out     dx, al
        sti

        mov     ax, [seg_disabled]
        mov     bx, 0FD80h
        mov     si, disabled_text
        call    expect_word
        mov     ax, [seg_second]
        mov     bx, 0F800h
        mov     si, second_text
        call    expect_word
        mov     ax, [before_commit]
        mov     bx, [second_f0000]
        mov     si, before_commit_text
        call    expect_word
        mov     ax, [after_commit]
        mov     bx, [written]
        mov     si, after_commit_text
        call    expect_word
        mov     ax, [seg_after_commit]
        mov     bx, 0F800h
        mov     si, commit_seg_text
        call    expect_word
        mov     ax, [after_restore]
        mov     bx, [second_f0000]
        mov     si, restore_text
        call    expect_word
        mov     ax, [seg_first]
        mov     bx, 0FD80h
        mov     si, first_text
        call    expect_word

        PRINT   done_text
        EXIT

; Resets the processor through port F0h and comes back here through the resume stack at 0000:0404h; from
; protected mode when BX is 1.
reset_and_back:
        pusha
        push    ds
        push    es
        cli
        push    cs
        push    .resumed
        push    0
        pop     es
        mov     [es:0404h], sp
        mov     [es:0406h], ss
        mov     al, 0Eh                 ; port C bit 7 off: the next reset is a return
        out     37h, al
        test    bx, bx
        jz      .reset
        smsw    ax
        or      ax, 1
        lmsw    ax
        jmp     short .reset
.reset:
        mov     al, 0
        out     0F0h, al
.stop:  hlt
        jmp     .stop
.resumed:
        mov     al, 0Fh
        out     37h, al
        pop     es
        pop     ds
        popa
        sti
        ret

; Prints the text at SI, then "xx expected yy", unless AL is AH.
expect:
        cmp     al, ah
        je      .same
        push    ax
        mov     dx, si
        call    print
        pop     ax
        push    ax
        call    print_hex_byte
        PRINT   expected_text
        pop     ax
        mov     al, ah
        call    print_hex_byte
        PRINT   line_end
.same:
        ret

; The same for the words AX and BX.
expect_word:
        cmp     ax, bx
        je      .same
        push    bx
        push    ax
        mov     dx, si
        call    print
        pop     ax
        call    print_hex_word
        PRINT   expected_text
        pop     ax
        call    print_hex_word
        PRINT   line_end
.same:
        ret

        PRINT_ROUTINE
        PRINT_HEX_ROUTINE

at_prompt_text:         db      "status at the prompt $"
after_real_text:        db      "status after a real-mode reset $"
after_protected_text:   db      "status after a protected-mode reset $"
still_protected_text:   db      "still in protected mode", 13, 10, "$"
disabled_text:          db      "FFFF3h with the switch off $"
second_text:            db      "FFFF3h in the second bank $"
before_commit_text:     db      "F0000h before the copy $"
after_commit_text:      db      "F0000h after the copy $"
commit_seg_text:        db      "FFFF3h after the copy $"
restore_text:           db      "F0000h after the restore $"
first_text:             db      "FFFF3h in the first bank again $"
expected_text:          db      " expected $"
line_end:               db      13, 10, "$"
done_text:              db      "EPSON done", 13, 10, "$"

seg_disabled:           dw      0
seg_second:             dw      0
second_f0000:           dw      0
written:                dw      0
before_commit:          dw      0
after_commit:           dw      0
seg_after_commit:       dw      0
after_restore:          dw      0
seg_first:              dw      0
