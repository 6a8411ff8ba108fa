; A DOS program that makes the hard-disk BIOS calls that its command line names, as a disk utility makes
; them, and prints what each answered:
;
;   HDCALL 8480 0 0 0 0601 0400 5 0203
;
; takes the hexadecimal words four at a time as AX, BX, CX and DX of one INT 1Bh each, with ES:BP on a
; buffer of 64 KB of its own, and prints for each one line
;
;   8480: AH=0F CF=0 BX=0200 CX=0008 DX=0411 SUM=0000
;
; the AH, the carry and the BX, CX and DX that the call left, and the sum of the words of the buffer up to
; the BX that was given (65536 bytes for 0), which a read changes; the buffer starts as zeros. Last comes
; EQ=, the word at 0000:055Ch, in hexadecimal.

%include "dos.inc"

start:
        cld
        mov     ax, cs
        add     ax, 1000h
        mov     [buffer], ax
        push    es
        mov     es, ax
        xor     di, di
        mov     cx, 8000h
        xor     ax, ax
        rep     stosw
        pop     es
        mov     si, 81h
.call:
        call    number
        jc      .done
        mov     [given + 0], ax
        call    number
        mov     [given + 2], ax
        call    number
        mov     [given + 4], ax
        call    number
        mov     [given + 6], ax
        push    si
        call    one_call
        pop     si
        jmp     .call
.done:
        mov     dx, msg_eq
        call    print
        push    es
        xor     ax, ax
        mov     es, ax
        mov     ax, [es:055Ch]
        pop     es
        call    print_hex_word
        mov     dx, crlf
        call    print
        EXIT

; The next hexadecimal word of the command line at SI into AX; carry at its end.
number:
        xor     dx, dx
.blank:
        lodsb
        cmp     al, ' '
        je      .blank
        cmp     al, 0Dh
        je      .end
.digit:
        cmp     al, '9'
        jbe     .decimal
        and     al, 0DFh
        sub     al, 'A' - 10
        jmp     .add
.decimal:
        sub     al, '0'
.add:
        shl     dx, 4
        xor     ah, ah
        add     dx, ax
        lodsb
        cmp     al, ' '
        je      .got
        cmp     al, 0Dh
        jne     .digit
        dec     si
.got:
        mov     ax, dx
        clc
        ret
.end:
        dec     si
        stc
        ret

one_call:
        mov     ax, [given + 0]
        call    print_hex_word
        mov     dx, msg_ah
        call    print
        push    es
        push    bp
        mov     es, [buffer]
        xor     bp, bp
        mov     ax, [given + 0]
        mov     bx, [given + 2]
        mov     cx, [given + 4]
        mov     dx, [given + 6]
        int     1Bh
        pop     bp
        pop     es
        mov     [result + 2], bx
        mov     [result + 4], cx
        mov     [result + 6], dx
        mov     bl, 0
        adc     bl, '0'
        mov     [carry], bl
        mov     al, ah
        call    print_hex_byte
        mov     dx, msg_cf
        call    print
        mov     dl, [carry]
        mov     ah, 02h
        int     21h
        mov     dx, msg_bx
        call    print
        mov     ax, [result + 2]
        call    print_hex_word
        mov     dx, msg_cx
        call    print
        mov     ax, [result + 4]
        call    print_hex_word
        mov     dx, msg_dx
        call    print
        mov     ax, [result + 6]
        call    print_hex_word
        mov     dx, msg_sum
        call    print
        mov     cx, [given + 2]
        shr     cx, 1
        jnz     .counted
        mov     cx, 8000h
.counted:
        push    ds
        mov     ds, [buffer]
        xor     si, si
        xor     bx, bx
.sum:
        lodsw
        add     bx, ax
        dec     cx
        jnz     .sum
        pop     ds
        mov     ax, bx
        call    print_hex_word
        mov     dx, crlf
        jmp     print

        PRINT_ROUTINE
        PRINT_HEX_ROUTINE

msg_ah:         db      ": AH=$"
msg_cf:         db      " CF=$"
msg_bx:         db      " BX=$"
msg_cx:         db      " CX=$"
msg_dx:         db      " DX=$"
msg_sum:        db      " SUM=$"
msg_eq:         db      "EQ=$"
crlf:           db      13, 10, "$"

buffer:         dw      0
given:          times 4 dw 0
result:         times 4 dw 0
carry:          db      0
