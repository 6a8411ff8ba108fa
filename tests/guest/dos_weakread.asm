; Under DOS: a copy-protection check, as a game's has it. The sector at cylinder 0, head 0, sector 1 of the
; disk in B: has a data error, and an original disk reads differently each time: it is read through INT 1Bh,
; the program prints WAITING and waits for a key, then reads it again. It prints STATUS=<the two statuses>
; and DIFFER=<the bytes in which the two readings differ>.

%include "dos.inc"

SECTOR  equ     1024

start:
        cld
        mov     bp, first
        call    read
        mov     [status], ah
        PRINT   waiting_text
        xor     ah, ah
        int     18h
        mov     bp, second
        call    read
        mov     [status + 1], ah
        mov     si, first
        mov     di, second
        mov     cx, SECTOR
        xor     bx, bx
.compare:
        cmpsb
        je      .same
        inc     bx
.same:
        loop    .compare
        mov     [differ], bx
        PRINT   status_text
        mov     ax, [status]
        xchg    al, ah
        call    print_hex_word
        PRINT   differ_text
        mov     ax, [differ]
        call    print_number
        PRINT   crlf
        EXIT

; The sector into the buffer at BP; AH the status.
read:
        push    cs
        pop     es
        mov     ax, 5691h               ; read, MFM, with a seek; the 1 MB drive 1
        mov     bx, SECTOR
        mov     cx, 0300h               ; N = 3, cylinder 0
        mov     dx, 0001h               ; head 0, sector 1
        int     1Bh
        ret

        PRINT_NUMBER_ROUTINE
        PRINT_HEX_ROUTINE

waiting_text:   db      "WAITING", 13, 10, "$"
status_text:    db      "STATUS=$"
differ_text:    db      " DIFFER=$"
crlf:           db      13, 10, "$"

status:         dw      0
differ:         dw      0
first:          times SECTOR db 0
second:         times SECTOR db 0
