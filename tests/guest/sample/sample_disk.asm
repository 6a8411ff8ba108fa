; The sample disk, as a whole hard-disk image in the thd format. It shows Japanese text over a picture
; in 16 colours, plays an FM tune and echoes the keys.

%include "../guest.inc"

SECTOR          equ     256
CYLINDER        equ     8 * 33 * SECTOR
CYLINDERS       equ     3
BOOT_BLOCK      equ     1024
PROGRAM_END     equ     4096
BOOT_DEVICE     equ     0584h           ; in the BIOS work area
PLANE_BYTES     equ     640 * 400 / 8
TEXT_BYTES      equ     1000h

section header start=0
        dw      CYLINDERS
        times   SECTOR - ($ - $$) db 0

section disk follows=header vstart=0
        cli
        cld
        mov     ax, cs
        mov     ds, ax
        mov     ss, ax
        mov     sp, 4000h
        sti
        mov     es, ax
        mov     bp, BOOT_BLOCK
        mov     cx, BOOT_BLOCK / SECTOR
        mov     bx, PROGRAM_END - BOOT_BLOCK
        call    read_disk
        call    show_screen
        call    start_tune
        jmp     echo_keys

; Reads BX bytes to ES:BP from sector CX on, and moves CX behind them. Changes AX and DX.
read_disk:
        push    ds
        xor     dx, dx
        mov     ds, dx
        mov     al, [BOOT_DEVICE]
        pop     ds
        and     al, 7Fh                 ; without bit 7 the disk is addressed by sector number
        mov     ah, 06h
        int     1Bh
        add     cl, bh
        adc     ch, 0
        ret

; The second sector is where a DOS booted from a floppy looks for partitions. It is to find none.
        times   SECTOR - ($ - $$) db 0
        times   BOOT_BLOCK - SECTOR db 0

%include "screen.inc"
%include "tune.inc"
%include "echo.inc"

        times   PROGRAM_END - ($ - $$) db 0
        incbin  "sample_screen.bin"
        times   CYLINDERS * CYLINDER - ($ - $$) db 0
