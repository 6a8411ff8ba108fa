; A boot sector for a hard disk of 256-byte sectors. It keeps a log of the keyboard's bytes in the disk's
; sector 8, where a test of the real program can watch it: the count, then the bytes. The empty log says
; that it is ready.

%include "guest.inc"

log_segment     equ     1000h
log_sector      equ     8
boot_device     equ     0584h

        cli
        push    0
        pop     ds
        mov     bl, [boot_device]
        mov     ax, log_segment
        mov     ds, ax
        mov     es, ax
        mov     ss, ax
        mov     sp, done_flag
        mov     byte [results], 0
        SET_VECTOR 09h, on_key
        sti
        mov     al, bl

write:  push    ax
        mov     si, [results]
        mov     ah, 05h                 ; write
        mov     bx, 256
        xor     cx, cx
        mov     dx, log_sector
        mov     bp, results
        int     1Bh
        pop     ax
.idle:  cmp     si, [results]
        jne     write
        hlt
        jmp     .idle

on_key: pusha
        inc     byte [ss:results]
        mov     bl, [ss:results]
        xor     bh, bh
        in      al, 41h
        mov     [ss:results + bx], al
        OUTB    00h, 20h
        popa
        iret
