; Under DOS: what the BIOS services leave in the registers and flags besides their results.
;   1. Each call of the table `calls` is made twice, with sentinels in every register that it does not take
;      and two opposite patterns of the arithmetic flags (the second with the trace on), on a small stack of
;      its own, while the interval timer interrupts at 1 kHz. Afterwards every register and flag that the
;      call does not answer in must be as it was; the carry must be what the call answers. A call made with
;      interrupts off is made with the timer's request already waiting: only the services that enable
;      interrupts themselves (keyboard and screen, printer, disks, LIO) may let it in before they return.
;      Prints a line for each difference, then "CALLS=n DIFFS=n STACK=n", the most stack bytes that one call
;      used, and "TRACES=n", the single steps taken.
;   2. From inside the timer's handler, with interrupts off, at a tick that interrupts no other handler: a
;      sector of the floppy read once through INT 1Bh, then INT 18h AH=01h with sentinels at every tick until
;      a key is waiting, which is read there with AH=00h; then the handler waits there for a second key.
;      Prints "KEYS=" and the two words, "DISK=" and the status of the read and its carry, "BAD=" and the
;      number of calls that changed a register they should keep, and "SENSED=" and the number of senses.

%include "dos.inc"

; Options of a call.
PROGRAM_DS      equ     01h             ; DS is the program's segment, else a sentinel
PROGRAM_ES      equ     02h
INTERRUPTS_ON   equ     04h             ; else off, with the timer's request waiting
CARRY_IS_ERROR  equ     08h             ; CF is set when AH is 20h or more
CARRY_CLEAR     equ     10h
CARRY_SET       equ     20h
BX_SEGMENT      equ     40h             ; BX is the program's segment (a buffer at BX:CX)
LIO_DS          equ     80h             ; DS is the LIO work area's segment

; Registers a call answers in.
F_AL    equ     001h
F_AH    equ     002h
F_BL    equ     004h
F_BH    equ     008h
F_CL    equ     010h
F_CH    equ     020h
F_DL    equ     040h
F_DH    equ     080h
F_SI    equ     100h
F_DI    equ     200h
F_BP    equ     400h
F_AX    equ     F_AL | F_AH
F_BX    equ     F_BL | F_BH
F_CX    equ     F_CL | F_CH
F_DX    equ     F_DL | F_DH

; Sentinels.
S_BX    equ     0B1B2h
S_CX    equ     0C1C2h
S_DX    equ     0D1D2h
S_SI    equ     5152h
S_DI    equ     0D5D6h
S_BP    equ     0B5B6h
S_DS    equ     0DEADh
S_ES    equ     0E5E6h

FLAGS_A         equ     0891h | 0400h   ; OF SF AF CF DF
FLAGS_B         equ     0144h           ; ZF PF TF
FLAG_IF         equ     0200h
FLAG_CF         equ     0001h
FLAGS_KEPT      equ     0FD5h           ; OF DF IF TF SF ZF AF PF CF

STACK_BYTES     equ     512
GUARD           equ     0A55Ah

; A call: vector, options, AX, BX, CX, DX, SI, DI, BP, the registers it answers in.
%macro CALL_ 10
        db      %1, %2
        dw      %3, %4, %5, %6, %7, %8, %9, %10
%endmacro
ENTRY_SIZE      equ     18

        mov     ax, cs
        add     ax, 1000h
        mov     [lio_seg], ax
        call    set_up_lio
        call    set_up_block_move

        HOOK_VECTOR 01h, trace, old01
        HOOK_VECTOR 08h, timer, old08
        TIMER_RATE 1000, old_mask

        ; 1. The table.
        mov     si, calls
.next_call:
        cmp     si, calls_end
        jae     .table_done
        mov     word [pattern], FLAGS_A
        call    run_call
        mov     word [pattern], FLAGS_B
        call    run_call
        add     si, ENTRY_SIZE
        jmp     .next_call
.table_done:
        PRINT   calls_text
        mov     ax, [call_count]
        call    print_number
        PRINT   diffs_text
        mov     ax, [diff_count]
        call    print_number
        PRINT   stack_text
        mov     ax, [stack_most]
        call    print_number
        PRINT   traces_text
        mov     ax, [traces]
        call    print_number
        PRINT   crlf

        ; 2. Keys in the timer's handler.
        PRINT   keys_prompt
        mov     byte [in_handler], 1
.wait_keys:
        cmp     byte [in_handler], 3
        jne     .wait_keys
        PRINT   keys_text
        mov     ax, [first_key]
        call    print_hex_word
        mov     dl, ' '
        mov     ah, 02h
        int     21h
        mov     ax, [second_key]
        call    print_hex_word
        PRINT   disk_text
        mov     al, [disk_ah]
        call    print_hex_byte
        mov     al, [disk_cf]
        and     al, 1
        call    print_hex_digit
        PRINT   bad_text
        mov     ax, [handler_bad]
        call    print_number
        PRINT   handler_calls_text
        mov     ax, [handler_calls]
        call    print_number
        PRINT   crlf

        TIMER_BACK old_mask
        RESTORE_VECTOR 08h, old08
        RESTORE_VECTOR 01h, old01
        EXIT

; ---------------------------------------------------------------------------------------------------------
; One call of the entry at SI with the flags of `pattern`, and what differs.

run_call:
        pusha
        inc     word [call_count]
        mov     [entry], si
        mov     al, [si]
        mov     [int_number], al
        mov     bl, [si + 1]
        mov     [options], bl

        ; The registers as they go in.
        mov     ax, [si + 2]
        mov     [in_regs], ax
        mov     ax, [si + 4]
        test    bl, BX_SEGMENT
        jz      .bx
        mov     ax, cs
.bx:    mov     [in_regs + 2], ax
        mov     cx, 5
        lea     di, [in_regs + 4]
        push    si
        add     si, 6
        rep movsw
        pop     si
        mov     ax, S_DS
        test    bl, PROGRAM_DS
        jz      .ds
        mov     ax, cs
.ds:    test    bl, LIO_DS
        jz      .ds2
        mov     ax, [lio_seg]
.ds2:   mov     [in_ds], ax
        mov     ax, S_ES
        test    bl, PROGRAM_ES
        jz      .es
        mov     ax, cs
.es:    mov     [in_es], ax
        mov     ax, [pattern]
        test    bl, INTERRUPTS_ON
        jz      .if
        or      ax, FLAG_IF
.if:    mov     [in_flags], ax

        ; A stack of its own, filled with the guard.
        push    cs
        pop     es
        cld
        mov     di, call_stack
        mov     cx, STACK_BYTES / 2
        mov     ax, GUARD
        rep stosw
        cli
        mov     [saved_sp], sp
        mov     sp, call_stack + STACK_BYTES
        test    byte [options], INTERRUPTS_ON
        jnz     .load
        ; The timer's request waits while interrupts are off.
        mov     cx, 6000
.spin:  out     5Fh, al
        loop    .spin
.load:
        mov     ax, [ticks]
        mov     [ticks_before], ax
        push    word [in_flags]
        mov     ax, [in_regs]
        mov     bx, [in_regs + 2]
        mov     cx, [in_regs + 4]
        mov     dx, [in_regs + 6]
        mov     si, [in_regs + 8]
        mov     di, [in_regs + 10]
        mov     bp, [in_regs + 12]
        mov     es, [in_es]
        mov     ds, [in_ds]
        popf
        jmp     short .call
.call:  db      0CDh
int_number:
        db      0
        pushf
        pop     word [cs:out_flags]
        TRACE_OFF
        mov     [cs:out_ds], ds
        push    cs
        pop     ds
        cli
        mov     [out_regs], ax
        mov     [out_regs + 2], bx
        mov     [out_regs + 4], cx
        mov     [out_regs + 6], dx
        mov     [out_regs + 8], si
        mov     [out_regs + 10], di
        mov     [out_regs + 12], bp
        mov     [out_es], es
        mov     [out_sp], sp
        mov     ax, [ticks]
        mov     [ticks_after], ax
        mov     sp, [saved_sp]
        sti
        push    cs
        pop     es
        cld

        ; How deep the call went.
        mov     di, call_stack
        mov     cx, STACK_BYTES / 2
        mov     ax, GUARD
        repe scasw
        inc     cx
        shl     cx, 1
        cmp     cx, [stack_most]
        jbe     .depth_known
        mov     [stack_most], cx
.depth_known:

        ; The registers, byte by byte where it answers in one half.
        mov     si, [entry]
        mov     dx, [si + 16]           ; what it answers in
        xor     bx, bx                  ; the register
.register:
        mov     ax, [in_regs + bx]
        xor     ax, [out_regs + bx]
        cmp     bx, 8                   ; AX-DX answer by halves, SI-BP whole
        jae     .whole
        test    dx, 1
        jz      .low_kept
        xor     al, al
.low_kept:
        test    dx, 2
        jz      .high_kept
        xor     ah, ah
.high_kept:
        shr     dx, 2
        jmp     .compare
.whole:
        test    dx, 1
        jz      .whole_kept
        xor     ax, ax
.whole_kept:
        shr     dx, 1
.compare:
        test    ax, ax
        jz      .register_same
        push    dx
        push    bx
        mov     ax, bx
        call    report_register
        pop     bx
        pop     dx
.register_same:
        add     bx, 2
        cmp     bx, 14
        jb      .register

        mov     ax, [in_ds]
        cmp     ax, [out_ds]
        je      .ds_same
        mov     bx, 14
        call    report_register
.ds_same:
        mov     ax, [in_es]
        cmp     ax, [out_es]
        je      .es_same
        mov     bx, 16
        call    report_register
.es_same:
        cmp     word [out_sp], call_stack + STACK_BYTES
        je      .sp_same
        mov     bx, 18
        mov     ax, call_stack + STACK_BYTES
        mov     [in_sp], ax
        call    report_register
.sp_same:

        ; The flags it keeps, and the carry that it answers.
        mov     cx, FLAGS_KEPT
        test    byte [options], CARRY_IS_ERROR | CARRY_CLEAR | CARRY_SET
        jz      .flags
        and     cx, ~FLAG_CF
        mov     al, [options]
        mov     ah, [out_regs + 1]
        mov     bl, 0                   ; the carry it should answer
        test    al, CARRY_SET
        jz      .not_set
        mov     bl, 1
.not_set:
        test    al, CARRY_IS_ERROR
        jz      .not_error
        cmp     ah, 20h
        jb      .not_error
        mov     bl, 1
.not_error:
        mov     bh, [out_flags]
        and     bh, 1
        cmp     bh, bl
        je      .flags
        mov     dx, carry_text
        call    report_line
.flags:
        mov     ax, [in_flags]
        xor     ax, [out_flags]
        and     ax, cx
        jz      .flags_same
        push    ax
        mov     dx, flags_text
        call    report_line
        mov     ax, [out_flags]
        call    print_hex_word
        mov     dx, was_text
        call    print
        mov     ax, [in_flags]
        call    print_hex_word
        pop     ax
        mov     dx, crlf
        call    print
.flags_same:

        ; Whether the timer's waiting request came in during the call.
        test    byte [options], INTERRUPTS_ON
        jnz     .done
        mov     al, [int_number]
        mov     bl, 0                   ; whether the service lets interrupts in
        cmp     al, 18h
        je      .lets_in
        cmp     al, 1Ah
        je      .lets_in
        cmp     al, 1Bh
        je      .lets_in
        cmp     al, 0A0h
        jb      .expected
        cmp     al, 0AFh
        ja      .expected
.lets_in:
        mov     bl, 1
.expected:
        mov     ax, [ticks_after]
        cmp     ax, [ticks_before]
        mov     bh, 0
        je      .came
        mov     bh, 1
.came:
        cmp     bh, bl
        je      .done
        mov     dx, irq_text
        call    report_line
        mov     al, bh
        call    print_hex_digit
        mov     dx, crlf
        call    print
.done:
        popa
        ret

; "V=18 AX=0102" and the start of a line about the call.
report_head:
        inc     word [diff_count]
        push    dx
        mov     dx, v_text
        call    print
        mov     al, [int_number]
        call    print_hex_byte
        mov     dx, ax_text
        call    print
        mov     ax, [in_regs]
        call    print_hex_word
        mov     dx, pattern_text
        call    print
        mov     ax, [pattern]
        call    print_hex_word
        pop     dx
        ret

; A line: the head, then the text at DX. Leaves the line open.
report_line:
        call    report_head
        call    print
        ret

; The register at byte offset BX of in_regs/out_regs: the seven, then DS, ES and SP.
report_register:
        call    report_head
        mov     dx, space
        call    print
        mov     dx, bx
        shl     dx, 1
        add     dx, register_names
        call    print
        mov     ax, [out_regs + bx]
        call    print_hex_word
        mov     dx, was_text
        call    print
        mov     ax, [in_regs + bx]
        call    print_hex_word
        mov     dx, crlf
        call    print
        ret

; A single step, counted.
trace:
        inc     word [cs:traces]
        iret

; ---------------------------------------------------------------------------------------------------------
; The interval timer's request 0 at 1 kHz: counted, and in part 2 the keys read in the handler.

timer:
        push    ax
        inc     word [cs:ticks]
        mov     al, 20h
        out     00h, al
        cmp     byte [cs:in_handler], 1
        je      .keys
        pop     ax
        iret
.keys:
        ; Waiting for a key in here while the keyboard's own handler is in service would wait for ever.
        mov     al, 0Bh                         ; read the levels in service
        out     00h, al
        in      al, 00h
        mov     ah, al
        mov     al, 0Ah                         ; and the requests again, as the BIOS leaves it
        out     00h, al
        test    ah, ah
        jz      .alone
        pop     ax
        iret
.alone:
        mov     byte [cs:in_handler], 2         ; not again while this one waits
        pusha                                   ; interrupts stay off: the services let them in
        push    ds
        push    es
        push    cs
        pop     ds
        cmp     byte [disk_ah], 0FFh
        jne     .sense
        call    disk_in_handler
.sense:
        mov     ax, 0155h
        mov     bx, S_BX
        mov     cx, S_CX
        mov     dx, S_DX
        mov     si, S_SI
        mov     di, S_DI
        mov     bp, S_BP
        push    S_ES
        pop     es
        int     18h
        inc     word [cs:handler_calls]
        call    handler_kept
        cmp     bh, 1
        jne     .no_key
        mov     [first_peek], ax
        mov     ax, 0055h
        mov     bx, S_BX
        int     18h                             ; the key that the sense showed
        mov     [first_key], ax
        call    handler_kept
        mov     ax, 0055h
        mov     bx, S_BX
        int     18h                             ; waits here for the next one
        mov     [second_key], ax
        call    handler_kept
        mov     ax, [first_key]
        cmp     ax, [first_peek]
        je      .same
        inc     word [handler_bad]
.same:
        mov     byte [cs:in_handler], 3
        jmp     .leave
.no_key:
        mov     byte [cs:in_handler], 1
.leave:
        pop     es
        pop     ds
        popa
        pop     ax
        iret

; A sector of the floppy read from inside the handler, with sentinels: its status, and a bad call counted
; when it changed a register that it should keep or answered an error without the carry.
disk_in_handler:
        push    cs
        pop     es
        mov     ax, 5690h
        mov     bx, 1024
        mov     cx, 0300h
        mov     dx, 0001h
        mov     si, S_SI
        mov     di, S_DI
        mov     bp, sector
        int     1Bh
        mov     [disk_ah], ah
        sbb     al, al
        mov     [disk_cf], al
        cmp     bx, 1024
        jne     .bad
        cmp     cx, 0300h
        jne     .bad
        cmp     dx, 0001h
        jne     .bad
        cmp     bp, sector
        jne     .bad
        mov     bp, S_BP
        mov     ax, es
        mov     bx, cs
        cmp     ax, bx
        jne     .bad
        push    S_ES
        pop     es
        mov     bx, S_BX                        ; as handler_kept wants them
        mov     cx, S_CX
        mov     dx, S_DX
        call    handler_kept
        ret
.bad:
        inc     word [handler_bad]
        ret

; Counts a call in the handler that changed a register besides AX and BH.
handler_kept:
        cmp     bl, S_BX & 0FFh
        jne     .bad
        cmp     cx, S_CX
        jne     .bad
        cmp     dx, S_DX
        jne     .bad
        cmp     si, S_SI
        jne     .bad
        cmp     di, S_DI
        jne     .bad
        cmp     bp, S_BP
        jne     .bad
        push    ax
        mov     ax, es
        cmp     ax, S_ES
        pop     ax
        jne     .bad
        push    ax
        mov     ax, ds
        cmp     ax, [cs:program_seg]
        pop     ax
        je      .good
.bad:
        inc     word [cs:handler_bad]
.good:
        ret

; ---------------------------------------------------------------------------------------------------------
; LIO's vectors from the table at F990:0000, and its parameter blocks in a segment of its own.

set_up_lio:
        mov     [program_seg], cs
        LIO_VECTORS
        mov     es, [lio_seg]
        mov     si, lio_blocks
        mov     di, LIO_BLOCKS
        mov     cx, lio_blocks_end - lio_blocks
        rep movsb
        push    cs
        pop     es
        ret

; The descriptors of INT 1Fh: from `move_source` in this segment to 110000h.
set_up_block_move:
        mov     ax, cs
        mov     dx, ax
        shl     ax, 4
        shr     dx, 12
        add     ax, move_source
        adc     dx, 0
        mov     [descriptors + 10h + 2], ax
        mov     [descriptors + 10h + 4], dl
        ret

        PRINT_ROUTINE
        PRINT_NUMBER_ROUTINE
        PRINT_HEX_ROUTINE

; ---------------------------------------------------------------------------------------------------------

LIO_BLOCKS      equ     1000h           ; in the LIO segment, clear of its work area
LIO_SCREEN      equ     LIO_BLOCKS
LIO_POINT       equ     LIO_BLOCKS + 4
LIO_LINE        equ     LIO_BLOCKS + 9

lio_blocks:
        db      0FFh, 0FFh, 0FFh, 0FFh          ; screen: everything as it is
        dw      100, 100                        ; point
        db      0FFh
        dw      10, 10, 50, 30                  ; line, in colour 2
        db      2, 0, 0, 0, 0, 0
        dw      0, 0
lio_blocks_end:

%define IN      INTERRUPTS_ON
%define DS_     PROGRAM_DS
%define ES_     PROGRAM_ES

calls:
        ; Keyboard and screen.
        CALL_   18h, 0,                 0155h, S_BX, S_CX, S_DX, S_SI, S_DI, S_BP, F_AX | F_BH
        CALL_   18h, IN,                0155h, S_BX, S_CX, S_DX, S_SI, S_DI, S_BP, F_AX | F_BH
        CALL_   18h, 0,                 0255h, S_BX, S_CX, S_DX, S_SI, S_DI, S_BP, F_AL
        CALL_   18h, IN,                0400h, S_BX, S_CX, S_DX, S_SI, S_DI, S_BP, F_AH
        CALL_   18h, IN,                0555h, S_BX, S_CX, S_DX, S_SI, S_DI, S_BP, F_AX | F_BH
        CALL_   18h, IN,                0B55h, S_BX, S_CX, S_DX, S_SI, S_DI, S_BP, F_AL
        CALL_   18h, IN,                0C55h, S_BX, S_CX, S_DX, S_SI, S_DI, S_BP, 0
        CALL_   18h, IN,                1055h, S_BX, S_CX, S_DX, S_SI, S_DI, S_BP, 0
        CALL_   18h, 0,                 1155h, S_BX, S_CX, S_DX, S_SI, S_DI, S_BP, 0
        CALL_   18h, IN,                1355h, S_BX, S_CX, 0, S_SI, S_DI, S_BP, 0
        CALL_   18h, IN | BX_SEGMENT,   1455h, 0, font_buffer, 0041h, S_SI, S_DI, S_BP, 0
        CALL_   18h, IN | BX_SEGMENT,   1455h, 0, font_buffer, 3021h, S_SI, S_DI, S_BP, 0
        CALL_   18h, IN,                1855h, S_BX, S_CX, S_DX, S_SI, S_DI, S_BP, 0
        CALL_   18h, IN,                1B00h, S_BX, S_CX, S_DX, S_SI, S_DI, S_BP, 0
        CALL_   18h, IN,                0E55h, S_BX, S_CX, 0, S_SI, S_DI, S_BP, 0
        CALL_   18h, IN,                4055h, S_BX, S_CX, S_DX, S_SI, S_DI, S_BP, 0
        CALL_   18h, IN,                4255h, S_BX, 0C0C2h, S_DX, S_SI, S_DI, S_BP, 0
        CALL_   18h, IN | DS_,          4355h, palette, S_CX, S_DX, S_SI, S_DI, S_BP, 0
        CALL_   18h, IN | DS_,          4755h, line, 30C2h, S_DX, S_SI, S_DI, S_BP, 0
        CALL_   18h, 0 | DS_,           4855h, box, 30C2h, S_DX, S_SI, S_DI, S_BP, 0
        CALL_   18h, IN | DS_,          4955h, glyph, 30C2h, S_DX, S_SI, S_DI, S_BP, 0
        CALL_   18h, IN,                4155h, S_BX, S_CX, S_DX, S_SI, S_DI, S_BP, 0
        ; RS-232C: set up without receiving, a byte sent, asked, and left without receiving.
        CALL_   19h, IN | ES_,          0007h, 0440h, 0C123h, 64, S_SI, serial_block, S_BP, F_AH
        CALL_   19h, 0,                 0255h, S_BX, S_CX, S_DX, S_SI, S_DI, S_BP, F_AH | F_CX
        CALL_   19h, IN,                0341h, S_BX, S_CX, S_DX, S_SI, S_DI, S_BP, F_AH
        CALL_   19h, IN,                0455h, S_BX, S_CX, S_DX, S_SI, S_DI, S_BP, F_AH | F_CX
        CALL_   19h, 0,                 0655h, S_BX, S_CX, S_DX, S_SI, S_DI, S_BP, F_AH | F_CX
        CALL_   19h, IN,                0523h, S_BX, S_CX, S_DX, S_SI, S_DI, S_BP, F_AH
        ; Printer.
        CALL_   1Ah, 0,                 1055h, S_BX, S_CX, S_DX, S_SI, S_DI, S_BP, F_AH
        CALL_   1Ah, IN,                1255h, S_BX, S_CX, S_DX, S_SI, S_DI, S_BP, F_AH
        CALL_   1Ah, IN,                1158h, S_BX, S_CX, S_DX, S_SI, S_DI, S_BP, F_AH
        CALL_   1Ah, IN | ES_,          3055h, printed, 2, S_DX, S_SI, S_DI, S_BP, F_AH | F_BX | F_CX
        ; Disks: the floppy in drive 1 sensed, read, verified, its ID read; a sector that is not there; a
        ; drive that is not there; the hard disk sensed, read and verified.
        CALL_   1Bh, CARRY_IS_ERROR,      0490h, S_BX, S_CX, S_DX, S_SI, S_DI, S_BP, F_AH
        CALL_   1Bh, IN | CARRY_IS_ERROR, 8490h, S_BX, S_CX, S_DX, S_SI, S_DI, S_BP, F_AH
        CALL_   1Bh, 0 | ES_ | CARRY_CLEAR,  5690h, 1024, 0300h, 0001h, S_SI, S_DI, sector, F_AH
        CALL_   1Bh, IN | ES_ | CARRY_CLEAR, 5690h, 2048, 0300h, 0102h, S_SI, S_DI, sector, F_AH
        CALL_   1Bh, IN | ES_ | CARRY_CLEAR, 5190h, 1024, 0301h, 0003h, S_SI, S_DI, sector, F_AH
        CALL_   1Bh, 0 | CARRY_CLEAR,   4A90h, S_BX, S_CX, S_DX, S_SI, S_DI, S_BP, F_AH | F_CX | F_DX
        CALL_   1Bh, IN | ES_ | CARRY_SET,   5690h, 1024, 0300h, 0000h, S_SI, S_DI, sector, F_AH
        CALL_   1Bh, IN | CARRY_SET,    0493h, S_BX, S_CX, S_DX, S_SI, S_DI, S_BP, F_AH
        CALL_   1Bh, 0 | CARRY_CLEAR,   8480h, S_BX, S_CX, S_DX, S_SI, S_DI, S_BP, F_AH | F_BX | F_CX | F_DX
        CALL_   1Bh, IN | ES_ | CARRY_CLEAR, 0680h, 1024, 0, 0, S_SI, S_DI, sector, F_AH
        CALL_   1Bh, 0 | CARRY_CLEAR,   0180h, 1024, 0, 0, S_SI, S_DI, S_BP, F_AH
        ; Calendar.
        CALL_   1Ch, 0 | ES_,           0055h, calendar, S_CX, S_DX, S_SI, S_DI, S_BP, 0
        CALL_   1Ch, IN | ES_,          0055h, calendar, S_CX, S_DX, S_SI, S_DI, S_BP, 0
        ; Extended memory: a move, one that cannot be made, and a function that does nothing.
        CALL_   1Fh, 0 | ES_ | CARRY_CLEAR,  9055h, descriptors, 16, S_DX, 0, 0, S_BP, 0
        CALL_   1Fh, IN | ES_ | CARRY_SET,   9055h, descriptors, 16, S_DX, 0FFF8h, 0, S_BP, 0
        CALL_   1Fh, 0 | CARRY_CLEAR,   8055h, S_BX, S_CX, S_DX, S_SI, S_DI, S_BP, 0
        ; LIO.
        CALL_   0A0h, IN | LIO_DS,      0055h, S_BX, S_CX, S_DX, S_SI, S_DI, S_BP, F_AH
        CALL_   0A1h, IN | LIO_DS,      0055h, LIO_SCREEN, S_CX, S_DX, S_SI, S_DI, S_BP, F_AH
        CALL_   0A6h, IN | LIO_DS,      0155h, LIO_POINT, S_CX, S_DX, S_SI, S_DI, S_BP, F_AH
        CALL_   0AFh, 0 | LIO_DS,       0055h, LIO_POINT, S_CX, S_DX, S_SI, S_DI, S_BP, F_AX
        CALL_   0A7h, 0 | LIO_DS,       0055h, LIO_LINE, S_CX, S_DX, S_SI, S_DI, S_BP, F_AH
calls_end:

palette:        db      0, 0, 0, 0, 04h, 15h, 26h, 37h
; Drawing blocks of AH=47h-49h: colour, mode, direction, X1, Y1, D, X2, Y2, arc, radius, rows, pattern, kind.
line:           db      3, 0, 0, 0
                dw      0, 0, 10, 20, 0, 0, 0, 0, 0, 300, 150, 0, 0, 0
                db      0FFh, 0FFh, 0, 0, 0, 0, 0, 0, 1, 0
box:            db      5, 0, 0, 0
                dw      0, 0, 20, 30, 0, 0, 0, 0, 0, 60, 70, 0, 0, 0
                db      0FFh, 0FFh, 0, 0, 0, 0, 0, 0, 2, 0
glyph:          db      6, 0, 0, 0
                dw      0, 0, 40, 40, 8, 0, 0, 0, 0, 0, 0, 0, 0, 8
                db      0FFh, 81h, 81h, 81h, 81h, 81h, 81h, 0FFh, 0, 0
printed:        db      "RG"
descriptors:    times 10h db 0
                dw      0FFFFh, 0, 9300h, 0     ; source: set up at the start
                dw      0FFFFh, 0, 9311h, 0     ; destination: 110000h
                times 10h db 0
move_source:    db      "EXTENDED MEMORY!"

calls_text:     db      "CALLS=$"
diffs_text:     db      " DIFFS=$"
stack_text:     db      " STACK=$"
traces_text:    db      " TRACES=$"
keys_prompt:    db      "PRESS KEYS", 13, 10, "$"
keys_text:      db      "KEYS=$"
bad_text:       db      " BAD=$"
disk_text:      db      " DISK=$"
handler_calls_text: db  " SENSED=$"
v_text:         db      "V=$"
ax_text:        db      " AX=$"
pattern_text:   db      " F=$"
carry_text:     db      " CARRY", 13, 10, "$"
flags_text:     db      " FLAGS=$"
irq_text:       db      " IRQ=$"
was_text:       db      " WAS $"
space:          db      " $"
crlf:           db      13, 10, "$"
register_names: db      "AX=$BX=$CX=$DX=$SI=$DI=$BP=$DS=$ES=$SP=$"

ticks:          dw      0
traces:         dw      0
old01:          dd      0
ticks_before:   dw      0
ticks_after:    dw      0
call_count:     dw      0
diff_count:     dw      0
stack_most:     dw      0
lio_seg:        dw      0
program_seg:    dw      0
in_handler:     db      0
disk_ah:        db      0FFh
disk_cf:        db      0
handler_bad:    dw      0
handler_calls:  dw      0
first_peek:     dw      0
first_key:      dw      0
second_key:     dw      0
old08:          dd      0
old_mask:       db      0
entry:          dw      0
options:        db      0
pattern:        dw      0
saved_sp:       dw      0
in_regs:        times 7 dw 0
in_ds:          dw      0
in_es:          dw      0
in_sp:          dw      0
in_flags:       dw      0
out_regs:       times 7 dw 0
out_ds:         dw      0
out_es:         dw      0
out_sp:         dw      0
out_flags:      dw      0
calendar:       times 6 db 0
font_buffer:    times 34 db 0
serial_block:   times 20 + 64 db 0

        align   2
call_stack:     times STACK_BYTES db 0
sector:         times 2048 db 0
