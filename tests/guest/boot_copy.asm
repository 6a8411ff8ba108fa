; A boot sector for any disk. It copies one sector of the disk that it came from over another, reports in
; the rig's segment, and asks the emulator to power off.
;
; results: +0 CS, +2 AX after the read, +4 AX after the write

%include "guest.inc"

report_segment  equ     1000h
boot_device     equ     0584h

        jmp     short start

; The test fills these in. As they stand they suit a hard disk of 256-byte sectors.
bytes:  dw      256
track:  dw      1                       ; CX
source: dw      0102h                   ; DX
target: dw      0003h

start:  cli
        push    0
        pop     ds
        mov     bl, [boot_device]
        mov     ax, report_segment
        mov     ds, ax
        mov     es, ax
        mov     ss, ax
        mov     sp, done_flag
        sti
        mov     [results], cs
        xor     bp, bp
        mov     al, bl
        mov     bx, [cs:bytes]
        mov     cx, [cs:track]

        mov     ah, 56h                 ; seek and read, MFM
        mov     dx, [cs:source]
        int     1Bh
        mov     [results + 2], ax
        mov     ah, 55h                 ; seek and write
        mov     dx, [cs:target]
        int     1Bh
        mov     [results + 4], ax
        mov     byte [done_flag], 1

        mov     dx, 07EFh
        mov     si, command
        mov     cx, command_end - command
        cld
.send:  cs lodsb
        out     dx, al
        loop    .send
.idle:  hlt
        jmp     .idle

command:
        db      "poweroff"
command_end:
