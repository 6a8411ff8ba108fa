; A boot sector for a 2HD disk that counts the runs of the emulator. In each it writes its count, which it
; keeps in memory, to the first word of the disk's second sector, and asks to power off.

%include "guest.inc"

        mov     ax, 1000h
        mov     ds, ax
        mov     es, ax
        mov     ss, ax
        mov     sp, done_flag
        mov     bp, results
        mov     word [results], 0
        cld
        sti

run:    inc     word [results]
        mov     ax, 5590h               ; seek and write, MFM
        mov     bx, 1024
        mov     cx, 0300h
        mov     dx, 0002h
        int     1Bh

        mov     dx, 07EFh
        mov     si, command
        mov     cx, command_end - command
.send:  cs lodsb
        out     dx, al
        loop    .send

        ; The power goes off with the frame, at the end of the retrace.
.display:
        in      al, 60h
        test    al, 20h
        jz      .display
.retrace:
        in      al, 60h
        test    al, 20h
        jnz     .retrace
        jmp     run

command:
        db      "poweroff"
command_end:
