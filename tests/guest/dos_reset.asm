; Under DOS: leaves the machine busy and restarts it through port F0h with the system port saying a cold
; start, as a program that reboots the machine does. Before the reset the beeper sounds, the GRCG is in TDW
; mode, the graphics are on in 16 colours, the mouse interrupts, the vertical-sync interrupt is armed and the
; floppy controller holds the first byte of a command whose parameter never came.

%include "dos.inc"

SYSTEM_CONTROL  equ     37h
BEEP_ON         equ     06h             ; port C bit 3 cleared
NO_SHUTDOWN_SET equ     0Fh             ; port C bit 7 set: the reset is a cold start
GRCG_MODE       equ     7Ch
GRCG_TDW        equ     80h
MODE2           equ     6Ah
MOUSE_CONTROL   equ     7FDFh
MOUSE_IRQ_ON    equ     08h             ; port C bit 4 cleared
VSYNC_ARM       equ     64h
FDC_STATUS      equ     90h
FDC_DATA        equ     92h
SENSE_DRIVE     equ     04h

        PRINT   going
        mov     al, BEEP_ON
        out     SYSTEM_CONTROL, al
        mov     al, GRCG_TDW
        out     GRCG_MODE, al
        mov     al, 01h                 ; 16 colours
        out     MODE2, al
        mov     ah, 40h                 ; graphics on
        int     18h
        mov     dx, MOUSE_CONTROL
        mov     al, MOUSE_IRQ_ON
        out     dx, al
        cli
        out     VSYNC_ARM, al
        mov     cx, 1000
.ready: in      al, FDC_STATUS
        test    al, 80h
        loopz   .ready
        mov     al, SENSE_DRIVE
        out     FDC_DATA, al

        mov     al, NO_SHUTDOWN_SET
        out     SYSTEM_CONTROL, al
        out     0F0h, al
.gone:  hlt
        jmp     .gone

going:  db      "RESETTING", 13, 10, "$"
