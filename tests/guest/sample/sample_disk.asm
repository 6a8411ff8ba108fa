; The sample disk, as a whole hard-disk image in the thd format. It shows Japanese text over a picture
; in 16 colours, plays an FM tune and echoes the keys. All of the program fits into the boot block.

%include "../guest.inc"

SECTOR          equ     256
CYLINDER        equ     8 * 33 * SECTOR
CYLINDERS       equ     3
BOOT_BLOCK      equ     1024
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
        call    show_screen
        call    start_tune
        jmp     echo_keys

%include "screen.inc"
%include "tune.inc"
%include "echo.inc"

        times   BOOT_BLOCK - ($ - $$) db 0
screen_data:
        incbin  "sample_screen.bin"
        times   CYLINDERS * CYLINDER - ($ - $$) db 0
