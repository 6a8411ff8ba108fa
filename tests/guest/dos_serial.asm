; Under DOS: the RS-232C port at 1200 baud, as a communication program drives it. The BIOS opens the port
; (INT 19h AH=00h: 1200 baud, mode 4Eh, command 37h) and is asked for its status and count; then the program
; sets the 8251 up itself (8 bits, no parity, 1 stop bit, x16) and sends a block by polling the status, and
; another by the transmitter-ready interrupt (INT 0Ch) while it writes a file through DOS.
; Times are in units of 256 ticks of the 307.2 kHz counter at port 5Ch: 1/1200 s, one bit on this line.
; Prints INIT= and ST= (what the BIOS answered, and the 8251's status it read), COUNT= (the characters it
; holds), BUSY= (the status right after two bytes were written), POLL= (the time until the transmitter was
; empty after the polled block), IRQS= (the interrupts of the second block, one for each byte and one more)
; IRQTIME= (from enabling them to the last) and FILE=Y when the file was written whole.

%include "dos.inc"

BLOCK   equ     60                      ; characters in each block
FILE_SIZE equ   8192

        ; The BIOS: 1200 baud (rate 4), mode 4Eh, command 37h, a buffer of 64 bytes behind the block.
        mov     di, control_block
        mov     dx, 64
        mov     ax, 0004h
        mov     cx, 4E37h
        xor     bx, bx
        int     19h
        mov     [init_result], ah
        mov     ah, 06h
        int     19h
        mov     [bios_status], ch
        mov     [status_result], ah
        mov     ah, 02h
        mov     cx, 0FFFFh
        int     19h
        mov     [bios_count], cx

        ; The 8251 set up by the program: three harmless bytes, the internal reset, the mode and the command.
        cli
        mov     si, set_up
        mov     cx, set_up_end - set_up
.set_up:
        lodsb
        out     32h, al
        jmp     $ + 2
        loop    .set_up
        sti

        ; A block by polling: two bytes at once, then each as the transmitter is ready for it.
        call    now
        mov     bp, ax
        mov     al, 'a'
        out     30h, al
        out     30h, al
        in      al, 32h
        mov     [busy_status], al
        mov     cx, BLOCK - 2
.poll:
        in      al, 32h
        test    al, 01h
        jz      .poll
        mov     al, 'p'
        out     30h, al
        loop    .poll
.drain:
        in      al, 32h
        test    al, 04h
        jz      .drain
        call    now
        sub     ax, bp
        mov     [poll_time], ax

        ; A block by the transmitter-ready interrupt, while DOS writes a file.
        HOOK_VECTOR 0Ch, on_serial, old0c
        cli
        LET_IN  4, old_mask
        call    now
        mov     [irq_start], ax
        mov     al, 05h                 ; port C bit 2: transmitter-ready interrupts on
        out     37h, al
        sti
        call    write_file
.wait:
        cmp     byte [done], 0
        je      .wait
        cli
        MASK_BACK old_mask
        sti
        RESTORE_VECTOR 0Ch, old0c

        PRINT   init_text
        mov     al, [init_result]
        call    print_byte
        PRINT   status_text
        mov     al, [bios_status]
        call    print_byte
        PRINT   status_result_text
        mov     al, [status_result]
        call    print_byte
        PRINT   count_text
        mov     ax, [bios_count]
        call    print_number
        PRINT   crlf
        PRINT   busy_text
        mov     al, [busy_status]
        call    print_byte
        PRINT   poll_text
        mov     ax, [poll_time]
        call    print_number
        PRINT   irqs_text
        mov     ax, [irqs]
        call    print_number
        PRINT   irq_time_text
        mov     ax, [irq_end]
        sub     ax, [irq_start]
        call    print_number
        PRINT   file_text
        mov     dl, [verdict]
        mov     ah, 02h
        int     21h
        PRINT   crlf
        EXIT

; AX = the time, in 1/1200 s.
now:
        in      ax, 5Eh
        ret

print_byte:
        xor     ah, ah
        jmp     print_number

; FILE_SIZE bytes of i + i / 256 into S.DAT, in four writes.
write_file:
        push    cs
        pop     es
        mov     di, buffer
        xor     cx, cx
.fill:
        mov     al, cl
        add     al, ch
        stosb
        inc     cx
        cmp     cx, FILE_SIZE
        jb      .fill
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, file_name
        int     21h
        jc      .done
        mov     bx, ax
        mov     si, buffer
        mov     bp, 4
.write:
        mov     cx, FILE_SIZE / 4
        mov     dx, si
        mov     ah, 40h
        int     21h
        jc      .done
        cmp     ax, FILE_SIZE / 4
        jne     .done
        add     si, FILE_SIZE / 4
        dec     bp
        jnz     .write
        mov     ah, 3Eh
        int     21h
        jc      .done
        mov     byte [verdict], 'Y'
.done:
        ret

        PRINT_NUMBER_ROUTINE

; Each interrupt sends the next byte; the one after the last byte turns the interrupts off.
on_serial:
        push    ax
        inc     word [cs:irqs]
        cmp     word [cs:left], 0
        je      .last
        dec     word [cs:left]
        mov     al, 'i'
        out     30h, al
        jmp     .end
.last:
        mov     al, 04h                 ; port C bit 2 off
        out     37h, al
        call    now
        mov     [cs:irq_end], ax
        mov     byte [cs:done], 1
.end:
        mov     al, 20h
        out     00h, al
        pop     ax
        iret

set_up:         db      00h, 00h, 00h, 40h, 4Eh, 37h
set_up_end:
file_name:      db      "A:\S.DAT", 0
init_text:      db      "INIT=$"
status_text:    db      " ST=$"
status_result_text: db  " STRESULT=$"
count_text:     db      " COUNT=$"
busy_text:      db      "BUSY=$"
poll_text:      db      " POLL=$"
irqs_text:      db      " IRQS=$"
irq_time_text:  db      " IRQTIME=$"
file_text:      db      " FILE=$"
crlf:           db      13, 10, "$"
verdict:        db      'N'
done:           db      0
init_result:    db      0FFh
status_result:  db      0FFh
bios_status:    db      0FFh
busy_status:    db      0FFh
bios_count:     dw      0
poll_time:      dw      0
irq_start:      dw      0
irq_end:        dw      0
irqs:           dw      0
left:           dw      BLOCK
old0c:          dd      0
old_mask:       db      0
control_block:  times 20 + 64 db 0
buffer:
