; The BIOS stub at FD80:0000: the start code, the interrupt handlers and the cells.
;
; A cell begins with a NOP. The processor hands a NOP in the ROM to bios_trap, which runs the cell's service
; natively and lets the guest go on behind it. Programs jump to and compare the handlers' addresses, so each
; stands at a fixed offset.

%include "machine.inc"

SYSTEM_PORT_B           equ     33h
EXTENDED_PARITY_ERROR   equ     02h
SYSTEM_PORT_C           equ     35h
NO_SHUTDOWN             equ     80h     ; cleared by a program that wants to come back from a reset

KEYBOARD_DATA           equ     41h
KEYBOARD_CONTROL        equ     43h
KEYBOARD_ERRORS         equ     38h     ; status: parity, overrun, framing
KEYBOARD_RESEND         equ     14h     ; command: clear the errors and ask for the byte again
KEYBOARD_ACCEPT         equ     16h
KEY_STOP                equ     60h
KEY_COPY                equ     61h

TIMER_REQUEST           equ     01h     ; its bit in the master's mask

BOOTSTRAP_CELL          equ     27E8h

; ---------------------------------------------------------------------------------------------------------
; Every processor reset arrives here from FFFF0h.

start:
        cli
        in      al, SYSTEM_PORT_C
        test    al, NO_SHUTDOWN
        jnz     cold_start

        ; An 80286 leaves protected mode only through a reset. The program has left a far return address
        ; on its stack; nothing may be written to memory on the way back to it.
        xor     ax, ax
        mov     ds, ax
        mov     ss, [RESUME_SS]
        mov     sp, [RESUME_SP]
        retf

cold_start:
        cld
        set_up_stack
        jmp     reset_cell

after_reset:
        jc      reinit_cell
        jmp     0:BANK_SWITCH_CODE      ; into the initial test firmware, which leaves for reinit_cell

; ---------------------------------------------------------------------------------------------------------
; The handlers of vectors 00h-1Fh, for bios_init_vectors.

        at_offset 0040h
        dw      ignore                  ; 00h divide error
        dw      ignore                  ; 01h single step
        dw      parity_error            ; 02h NMI
        dw      ignore                  ; 03h breakpoint
        dw      ignore                  ; 04h overflow
        dw      ignore                  ; 05h COPY key
        dw      ignore                  ; 06h STOP key
        dw      ignore                  ; 07h the interval of INT 1Ch has run out
        dw      timer                   ; 08h request 0
        dw      keyboard                ; 09h request 1
        times 2 dw unclaimed            ; 0Ah, 0Bh
        dw      serial_receive_cell     ; 0Ch request 4
        times 5 dw unclaimed            ; 0Dh-11h
        dw      floppy_640k_cell        ; 12h request 10
        dw      floppy_1m               ; 13h request 11
        times 4 dw unclaimed            ; 14h-17h
        dw      int18                   ; 18h keyboard and screen
        dw      int19_cell              ; 19h RS-232C
        dw      int1a                   ; 1Ah printer
        dw      int1b_cell              ; 1Bh disks
        dw      int1c_cell              ; 1Ch calendar and interval timer
        dw      ignore                  ; 1Dh
        dw      0                       ; 1Eh ROM BASIC, in a segment of its own
        dw      int1f_cell              ; 1Fh extended memory

; ---------------------------------------------------------------------------------------------------------
; The cells. The first two clear all memory, the stack with it, so they are jumped to and jump back.

%macro  cell 3+                         ; offset, name, what the guest goes on with
        at_offset %1
%2:     nop
        %3
%endmacro

        cell    0080h, reset_cell,              jmp near after_reset
        cell    0084h, reinit_cell,             jmp near boot
        cell    0088h, keyboard_cell,           ret
        cell    008Ch, serial_receive_cell,     iret
        cell    0090h, floppy_640k_cell,        iret
        cell    0094h, floppy_1m_cell,          iret
int18:  sti                             ; reading a key waits for the keyboard's interrupt
        clc
        assert_offset 0098h
        cell    0098h, int18_cell,              iret
        cell    009Ch, int19_cell,              iret
        cell    00A0h, int19_status_cell,       iret
        cell    00A4h, int1a_cell,              iret
        cell    00A8h, int1b_cell,              iret
        cell    00ACh, int1c_cell,              iret
        cell    00B0h, int1f_cell,              iret
        cell    00B4h, floppy_wait_cell,        iret

; ---------------------------------------------------------------------------------------------------------
; The machine is set up: start the system disk, or else the ROM BASIC.

        at_offset 00B8h
boot:
        cli
        cld
        set_up_stack
        xor     ax, ax
        mov     ds, ax
        mov     es, ax

        ; A program that restarts the machine from an interrupt handler has left its request in service,
        ; which would block that level and all below it for ever.
        mov     cx, 8
        mov     al, PIC_END_INTERRUPT
.end_interrupts:
        out     PIC_SLAVE, al
        out     PIC_MASTER, al
        loop    .end_interrupts

        sti
        call    BIOS_SEGMENT:BOOTSTRAP_CELL     ; returns only if there is nothing to boot
        int     1Eh
        jmp     stop

; Ends whichever request is in service. One of the slave's also holds the master's cascade level, which is
; released once the slave is idle.
end_unclaimed_request:
        push    ax
        mov     al, PIC_READ_IN_SERVICE
        out     PIC_MASTER, al
        in      al, PIC_MASTER
        test    al, 7Fh                 ; a master level above the cascade is the one being served
        jnz     .master
        mov     al, PIC_READ_IN_SERVICE
        out     PIC_SLAVE, al
        in      al, PIC_SLAVE
        test    al, al
        jz      .master
        mov     al, PIC_END_INTERRUPT
        out     PIC_SLAVE, al
        in      al, PIC_SLAVE
        test    al, al
        jnz     .done
.master:
        mov     al, PIC_END_INTERRUPT
        out     PIC_MASTER, al
.done:
        mov     al, PIC_READ_REQUESTS   ; as the controllers read after their set-up
        out     PIC_MASTER, al
        out     PIC_SLAVE, al
        pop     ax
        iret

; ---------------------------------------------------------------------------------------------------------
; The default handlers: for a hardware request that no driver has claimed, and for everything else.

        at_offset 0161h
unclaimed:
        jmp     end_unclaimed_request

        at_offset 0166h
ignore:
        iret

; ---------------------------------------------------------------------------------------------------------
; Memory parity error: say where, and stop.

base_parity_text:       db      "PARITY ERROR - BASE MEMORY", 0
extended_parity_text:   db      "PARITY ERROR - EXTENDED MEMORY", 0

        at_offset 01C4h
parity_error:
        mov     ah, 0Ch                 ; text display on
        int     18h
        mov     si, base_parity_text
        in      al, SYSTEM_PORT_B
        test    al, EXTENDED_PARITY_ERROR
        jz      .print
        mov     si, extended_parity_text
.print:
        push    TEXT_SEGMENT
        pop     es
        xor     di, di
        xor     ah, ah
        cld
.next:
        cs lodsb
        test    al, al
        jz      stop
        mov     byte [es:di + TEXT_ATTRIBUTES], RED
        stosw
        jmp     .next

stop:
        cli
        hlt
        jmp     stop

; ---------------------------------------------------------------------------------------------------------
; Request 0, every 10 ms while an interval of INT 1Ch runs. The last tick calls the guest's routine.

        at_offset 01FCh
timer:
        push    ax
        push    ds
        xor     ax, ax
        mov     ds, ax
        dec     word [TIMER_COUNT]
        jz      .expired
        mov     al, PIC_END_INTERRUPT
        out     PIC_MASTER, al
        jmp     .done
.expired:
        in      al, PIC_MASTER_MASK     ; masked first: the routine may start the next interval
        or      al, TIMER_REQUEST
        out     PIC_MASTER_MASK, al
        mov     al, PIC_END_INTERRUPT
        out     PIC_MASTER, al
        int     07h
.done:
        pop     ds
        pop     ax
        iret

; ---------------------------------------------------------------------------------------------------------
; Request 1: a byte from the keyboard. A damaged one is asked for again, three times at most.

        at_offset 022Bh
keyboard:
        sti
        push    ax
        push    ds
        xor     ax, ax                  ; AH is the key code at .end: none yet
        mov     ds, ax
        in      al, KEYBOARD_CONTROL
        test    al, KEYBOARD_ERRORS
        jz      .accept
        cmp     byte [KEY_RETRIES], 3
        jae     .accept
        inc     byte [KEY_RETRIES]
        mov     al, KEYBOARD_RESEND
        out     KEYBOARD_CONTROL, al
        in      al, KEYBOARD_DATA
        jmp     .end
.accept:
        mov     al, KEYBOARD_ACCEPT
        out     KEYBOARD_CONTROL, al
        mov     [KEY_RETRIES], ah
        in      al, KEYBOARD_DATA
        mov     ah, al
        call    keyboard_cell
.end:
        cli
        mov     al, PIC_END_INTERRUPT
        out     PIC_MASTER, al
        cmp     ah, KEY_COPY
        je      .copy
        cmp     ah, KEY_STOP
        jne     .done
        int     06h
        jmp     .done
.copy:
        int     05h
.done:
        pop     ds
        pop     ax
        iret

; ---------------------------------------------------------------------------------------------------------
; Two entries whose whole work is native.

        at_offset 0275h
floppy_1m:
        jmp     floppy_1m_cell

; The printer. The machine's DOS hooks this vector with a handler of its own that does what the prologue
; below does and then jumps far to FD80:0316h, the address 19h bytes into this handler, behind the prologue.
; What stands there undoes the prologue and serves the call.
PRINTER_HANDLER         equ     02FDh
PRINTER_PROLOGUE        equ     19h

        at_offset PRINTER_HANDLER
int1a:
        sti
        push    ds
        push    dx
        jmp     int1a_behind_prologue

        at_offset PRINTER_HANDLER + PRINTER_PROLOGUE
int1a_behind_prologue:
        pop     dx
        pop     ds
        jmp     int1a_cell

; Part of the bank's checksum, at an even address: the set-up changes it when the balance byte at FFFFEh
; would otherwise read as the model byte of another make of machine.
        at_offset 03B2h
checksum_spare:
        db      0

; The stub ends here. It is placed whole, over what a "bios.rom" has at the start of the segment.
        at_offset 03B4h
