; Under DOS: a debugger's view of the processor. Its INT 1 handler single-steps code of this program, the same
; with interrupts off, a loop while the timer interrupts at 1 kHz, and calls into the BIOS (INT 18h, INT 1Bh)
; and into DOS (INT 21h) made as PUSHF and a far CALL, so that the firmware's and the kernel's own code is
; stepped. Where this program's code is stepped, every trap must land where its table says; everywhere, TF
; must be clear in the handler and set in the flags that the trap pushed, and no trap may come between a load
; of SS and the instruction behind it. Prints a line for each part, then what the stepped calls returned.

%include "dos.inc"

RATE            equ     1000
LOOPS           equ     3000
SECTOR_BYTES    equ     1024

start:
        HOOK_VECTOR 01h, on_step, old01
        HOOK_VECTOR 08h, on_timer, old08
        GET_VECTOR 18h, vector18
        GET_VECTOR 1Bh, vector1b
        GET_VECTOR 21h, vector21
        push    ds
        pop     es

        ; Code of its own, interrupts on.
        mov     si, walk_part
        call    begin_part
        call    trace_on
w0:     nop
w1:     mov     ax, 1234h
w2:     mov     bx, ss
w3:     mov     ss, bx
        mov     sp, sp                  ; held back by the load of SS
w4:     push    ss
w5:     pop     ss
        nop                             ; held back too
w6:     pushf
w7:     pop     ax
w8:     mov     [pushed_flags], ax
w9:     push    ax
w10:    popf
w11:    call    subroutine
w12:    jmp     short w13
        nop
w13:    mov     cx, 2
w14:    loop    w14
w15:    mov     ah, 30h
w16:    int     21h                     ; DOS runs untraced; the next trap is behind the instruction after it
w17:    mov     [version_traced], ax
w18:    nop
walk_end:
        call    report

        ; The same with interrupts off: the 80286 traps whatever IF is.
        mov     si, quiet_part
        call    begin_part
        cli
        call    trace_on
q0:     nop
q1:     mov     ax, 1
q2:     add     ax, ax
q3:     nop
quiet_end:
        call    trace_off               ; in case no trap came
        sti
        call    report

        ; A loop stepped while the timer interrupts: its handler runs untraced, between the steps.
        TIMER_RATE RATE, old_mask
        mov     si, loop_part
        call    begin_part
        mov     cx, LOOPS
        xor     dx, dx
        call    trace_on
l0:     inc     dx
l1:     loop    l0
loop_end:
        call    trace_off
        TIMER_BACK old_mask
        mov     [loop_count], dx
        call    report

        ; The BIOS's CRT mode, stepped through its own code.
        mov     ah, 0Bh
        int     18h
        mov     [crt_plain], al
        mov     si, crt_part
        call    begin_part
        call    trace_on
c0:     mov     ah, 0Bh
c1:     pushf
c2:     call    far [vector18]
c3:     mov     [crt_traced], al
c4:     nop
crt_end:
        call    report

        ; The first sector of drive A: read by the disk BIOS, once plainly and once stepped.
        mov     di, sector_plain
        call    read_sector
        mov     [disk_plain], ax
        mov     si, disk_part
        call    begin_part
        mov     bp, sector_traced
        mov     ax, 5690h
        mov     bx, SECTOR_BYTES
        mov     cx, 0300h
        mov     dx, 0001h
        call    trace_on
d0:     pushf
d1:     call    far [vector1b]
d2:     pushf
d3:     pop     bx
d4:     nop
disk_end:
        and     bx, 1
        mov     al, 0
        or      ax, bx
        mov     [disk_traced], ax
        call    report

        ; DOS's own code, stepped: its version, and a line that it prints.
        mov     si, dos_part
        call    begin_part
        mov     dx, traced_text
        call    trace_on
t0:     mov     ah, 30h
t1:     pushf
t2:     call    far [vector21]
t3:     mov     [version_stepped], ax
t4:     mov     ah, 09h
t5:     pushf
t6:     call    far [vector21]
t7:     nop
dos_end:
        call    report

        RESTORE_VECTOR 01h, old01
        RESTORE_VECTOR 08h, old08

        PRINT   tf_text
        mov     ax, [tf_bad]
        call    print_number
        PRINT   shadow_text
        mov     ax, [shadow_bad]
        call    print_number
        PRINT   loads_text
        mov     ax, [ss_loads]
        call    print_number
        PRINT   pushed_text
        mov     ax, [pushed_flags]
        and     ax, 0F100h              ; TF as the stepped PUSHF saw it, and bits 12-15
        call    print_hex_word
        PRINT   crlf

        PRINT   ticks_text
        mov     ax, [ticks]
        call    print_number
        PRINT   traced_ticks_text
        mov     ax, [traced_ticks]
        call    print_number
        PRINT   timer_tf_text
        mov     ax, [timer_tf]
        call    print_number
        PRINT   count_text
        mov     ax, [loop_count]
        call    print_number
        PRINT   crlf

        mov     ah, 30h
        int     21h
        mov     bx, same_text
        cmp     ax, [version_traced]
        jne     .version_differs
        cmp     ax, [version_stepped]
        je      .version_same
.version_differs:
        mov     bx, differs_text
.version_same:
        PRINT   version_text
        mov     dx, bx
        call    print
        mov     bx, same_text
        mov     al, [crt_plain]
        cmp     al, [crt_traced]
        je      .crt_same
        mov     bx, differs_text
.crt_same:
        PRINT   crt_text
        mov     dx, bx
        call    print
        PRINT   disk_text
        mov     ax, [disk_plain]
        call    print_hex_word
        mov     dx, same_text
        cmp     ax, [disk_traced]
        jne     .disk_differs
        mov     si, sector_plain
        mov     di, sector_traced
        mov     cx, SECTOR_BYTES / 2
        repe    cmpsw
        je      .disk_same
.disk_differs:
        mov     dx, differs_text
.disk_same:
        call    print
        PRINT   crlf
        PRINT   done_text
        EXIT

; Reads cylinder 0, head 0, sector 1 of the first 1 MB drive into DI, untraced: AH the BIOS's status and AL
; its carry.
read_sector:
        mov     bp, di
        mov     ax, 5690h               ; read with seek, MFM, drive 90h
        mov     bx, SECTOR_BYTES
        mov     cx, 0300h               ; 1024-byte sectors, cylinder 0
        mov     dx, 0001h               ; head 0, sector 1
        int     1Bh
        mov     al, 0
        adc     al, 0
        ret

subroutine:
s0:     nop
s1:     ret

; Sets TF, keeping every register; the first trap comes behind the instruction after the POPF, this RET.
trace_on:
        mov     [cs:kept_ax], ax
        pushf
        pop     ax
        or      ah, 01h
        push    ax
        mov     ax, [cs:kept_ax]
        popf
        ret

trace_off:
        TRACE_OFF
        ret

; SI: the part's record: its name, where the debugger lets go, and the table of landings, which goes on from
; its wrap entry when it runs out.
begin_part:
        mov     ax, [si + PART_STOP]
        mov     [stop_at], ax
        mov     ax, [si + PART_TABLE]
        mov     [expect], ax
        mov     ax, [si + PART_END]
        mov     [expect_end], ax
        mov     ax, [si + PART_WRAP]
        mov     [expect_wrap], ax
        mov     [part], si
        xor     ax, ax
        mov     [steps], ax
        mov     [misses], ax
        mov     [miss_at], ax
        mov     [foreign], ax
        ret

; "name STEPS=n MISSES=n FOREIGN=n", and where the first miss landed and where it should have.
report:
        mov     si, [part]
        mov     dx, [si + PART_NAME]
        call    print
        PRINT   steps_text
        mov     ax, [steps]
        call    print_number
        PRINT   misses_text
        mov     ax, [misses]
        call    print_number
        PRINT   foreign_text
        mov     ax, [foreign]
        call    print_number
        cmp     word [misses], 0
        je      .whole
        PRINT   at_text
        mov     ax, [miss_at]
        call    print_hex_word
        PRINT   want_text
        mov     ax, [miss_want]
        call    print_hex_word
.whole:
        PRINT   crlf
        ret

        PRINT_ROUTINE
        PRINT_NUMBER_ROUTINE
        PRINT_HEX_ROUTINE

; The debugger. Counts every trap; in this program's code, compares where it landed with the table, and lets
; go at the part's end by clearing TF in the flags that it returns to.
on_step:
        push    bp
        mov     bp, sp
        push    ax
        push    bx
        push    ds
        push    cs
        pop     ds
        pushf
        pop     ax
        test    ah, 01h
        jz      .clear_here
        inc     word [tf_bad]
.clear_here:
        test    byte [bp + 7], 01h
        jnz     .set_there
        inc     word [tf_bad]
.set_there:
        call    check_shadow
        mov     ax, [bp + 4]
        mov     bx, cs
        cmp     ax, bx
        je      .own
        inc     word [foreign]
        jmp     .done
.own:
        inc     word [steps]
        mov     ax, [bp + 2]
        cmp     ax, [stop_at]
        jne     .compare
        and     byte [bp + 7], ~01h
        jmp     .done
.compare:
        mov     bx, [expect]
        cmp     ax, [bx]
        je      .next
        inc     word [misses]
        cmp     word [miss_at], 0
        jne     .next
        mov     [miss_at], ax
        mov     ax, [bx]
        mov     [miss_want], ax
.next:
        cmp     bx, never
        je      .done
        add     bx, 2
        cmp     bx, [expect_end]
        jne     .keep
        mov     bx, [expect_wrap]
.keep:
        mov     [expect], bx
.done:
        pop     ds
        pop     bx
        pop     ax
        pop     bp
        iret

; A trap right behind a load of SS (MOV SS or POP SS, after any segment prefixes) should not have come: the
; 80286 holds it back for one instruction. Looks at the instruction that the trap returns to, and remembers
; where the instruction after it begins if it loads SS. DS is this program's. Changes AX and BX.
check_shadow:
        push    es
        push    si
        push    cx
        mov     ax, [bp + 4]
        mov     bx, [bp + 2]
        cmp     byte [ss_pending], 0
        je      .decode
        mov     byte [ss_pending], 0
        cmp     ax, [ss_next_cs]
        jne     .decode
        cmp     bx, [ss_next_ip]
        jne     .decode
        inc     word [shadow_bad]
.decode:
        mov     es, ax
        mov     si, bx
        mov     cx, 4
.prefix:
        mov     al, [es:si]
        cmp     al, 26h
        je      .skip
        cmp     al, 2Eh
        je      .skip
        cmp     al, 36h
        je      .skip
        cmp     al, 3Eh
        jne     .opcode
.skip:
        inc     si
        loop    .prefix
        jmp     .out
.opcode:
        inc     si
        cmp     al, 17h                 ; POP SS
        je      .loads
        cmp     al, 8Eh                 ; MOV Sreg, r/m
        jne     .out
        mov     al, [es:si]
        mov     ah, al
        and     ah, 38h
        cmp     ah, 10h                 ; SS
        jne     .out
        inc     si
        mov     ah, al
        and     ah, 0C0h
        cmp     ah, 0C0h
        je      .loads
        cmp     ah, 40h
        je      .disp8
        cmp     ah, 80h
        je      .disp16
        and     al, 0C7h
        cmp     al, 06h                 ; a direct address
        jne     .loads
.disp16:
        inc     si
.disp8:
        inc     si
.loads:
        inc     word [ss_loads]
        mov     byte [ss_pending], 1
        mov     [ss_next_ip], si
        mov     ax, es
        mov     [ss_next_cs], ax
.out:
        pop     cx
        pop     si
        pop     es
        ret

on_timer:
        push    bp
        mov     bp, sp
        push    ax
        pushf
        pop     ax
        test    ah, 01h
        jz      .untraced
        inc     word [cs:timer_tf]
.untraced:
        test    byte [bp + 7], 01h
        jz      .counted
        inc     word [cs:traced_ticks]
.counted:
        inc     word [cs:ticks]
        pop     ax
        pop     bp
        jmp     far [cs:old08]

; A part's record.
PART_NAME       equ     0
PART_STOP       equ     2
PART_TABLE      equ     4
PART_END        equ     6
PART_WRAP       equ     8

walk_part:      dw      walk_text, walk_end, walk_table, walk_table_end, never
walk_table:     dw      w0, w1, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11, s0, s1, w12, w13, w14, w14, w15
                dw      w16, w18
walk_table_end:
quiet_part:     dw      quiet_text, quiet_end, quiet_table, quiet_table_end, never
quiet_table:    dw      q0, q1, q2, q3
quiet_table_end:
loop_part:      dw      loop_text, loop_end, loop_table, loop_table_end, loop_table
loop_table:     dw      l0, l1
loop_table_end:
crt_part:       dw      crt_part_text, crt_end, crt_table, crt_table_end, never
crt_table:      dw      c0, c1, c2, c3, c4
crt_table_end:
disk_part:      dw      disk_part_text, disk_end, disk_table, disk_table_end, never
disk_table:     dw      d0, d1, d2, d3, d4
disk_table_end:
dos_part:       dw      dos_part_text, dos_end, dos_table, dos_table_end, never
dos_table:      dw      t0, t1, t2, t3, t4, t5, t6, t7
dos_table_end:
never:          dw      0FFFFh

walk_text:      db      "WALK$"
quiet_text:     db      "QUIET$"
loop_text:      db      "LOOP$"
crt_part_text:  db      "CRT$"
disk_part_text: db      "DISK$"
dos_part_text:  db      "DOS$"
steps_text:     db      " STEPS=$"
misses_text:    db      " MISSES=$"
foreign_text:   db      " FOREIGN=$"
at_text:        db      " AT=$"
want_text:      db      " WANT=$"
tf_text:        db      "TFBAD=$"
shadow_text:    db      " SHADOWBAD=$"
loads_text:     db      " SSLOADS=$"
pushed_text:    db      " PUSHED=$"
ticks_text:     db      "TICKS=$"
traced_ticks_text: db   " TRACEDTICKS=$"
timer_tf_text:  db      " TIMERTF=$"
count_text:     db      " COUNT=$"
version_text:   db      "VERSION$"
crt_text:       db      " CRT$"
disk_text:      db      " DISK $"
same_text:      db      " SAME$"
differs_text:   db      " DIFFERS$"
traced_text:    db      "STEPPED THROUGH DOS", 13, 10, "$"
done_text:      db      "STEP done", 13, 10, "$"
crlf:           db      13, 10, "$"

old01:          dd      0
old08:          dd      0
vector18:       dd      0
vector1b:       dd      0
vector21:       dd      0
old_mask:       db      0
crt_plain:      db      0
crt_traced:     db      0
ss_pending:     db      0
                align   2
ss_next_ip:     dw      0
ss_next_cs:     dw      0
part:           dw      0
kept_ax:        dw      0
stop_at:        dw      0
expect:         dw      0
expect_end:     dw      0
expect_wrap:    dw      0
steps:          dw      0
misses:         dw      0
miss_at:        dw      0
miss_want:      dw      0
foreign:        dw      0
tf_bad:         dw      0
shadow_bad:     dw      0
ss_loads:       dw      0
pushed_flags:   dw      0
ticks:          dw      0
traced_ticks:   dw      0
timer_tf:       dw      0
loop_count:     dw      0
version_traced: dw      0
version_stepped: dw     0
disk_plain:     dw      0
disk_traced:    dw      0
sector_plain:   times SECTOR_BYTES db 0
sector_traced:  times SECTOR_BYTES db 0
