; Under DOS: extended memory reached as the memory managers and RAM disks of the 80286 reach it, with LOADALL.
; Each use keeps the 102 bytes at 0000:0800h, puts its table there, and puts them back as soon as LOADALL has
; run, before interrupts may come. Prints a line for each part:
;   REGS BAD=n       every register, FLAGS, the bases of DS and ES (ES's across a 64 KB line), GDTR, IDTR and
;                    MSW as LOADALL left them, with " #index:value" for each that differs
;   CLOCKS=n         counts of the interval timer's counter 2 that 300 LOADALLs take beyond the same loop
;                    without them
;   RAMDISK OUT=n IN=n SCRATCH=n   256 KB put above 1 MB by LOADALL and fetched by INT 1Fh, and 256 KB put
;                    there by INT 1Fh and fetched by LOADALL: the words that differ, and the words of the
;                    selectors' own memory that changed
;   IRQ TICKS=n SEEN=n BAD=n SCRATCH=n   the same with interrupts on and a timer at 4 kHz whose handler loads
;                    no segment: its ticks, the times that it did not find through ES the word that only
;                    extended memory holds, the words that differ, those of ES's own memory that changed
;   RELOAD SPLIT=n BAD=n   the same, once, with a handler that pushes and pops ES at its third tick: the
;                    word from which the copy went to ES's own memory, and the words on either side of it that
;                    are not where they belong
;   A20 ON=n OFF=n   16 bytes at 109000h (by an ES base of FFFF0h) read by a DS base of 100000h with line 20
;                    on, against what was written, and off, against 09000h
;   WRAP BAD=n       the words at 1000000h (DS base FFFF00h, SI 0F8h) against those at 000000h
; then "LDALL done".

%include "dos.inc"

TABLE           equ     0800h
TABLE_SIZE      equ     66h

T_MSW           equ     06h
T_TR            equ     16h
T_FLAGS         equ     18h
T_IP            equ     1Ah
T_LDTR          equ     1Ch
T_DS            equ     1Eh
T_SS            equ     20h
T_CS            equ     22h
T_ES            equ     24h
T_DI            equ     26h
T_SI            equ     28h
T_BP            equ     2Ah
T_SP            equ     2Ch
T_BX            equ     2Eh
T_DX            equ     30h
T_CX            equ     32h
T_AX            equ     34h
T_ESC           equ     36h
T_CSC           equ     3Ch
T_SSC           equ     42h
T_DSC           equ     48h
T_GDT           equ     4Eh
T_IDT           equ     5Ah

BLOCK_WORDS     equ     4000h           ; 32 KB
BLOCKS          equ     8
CLOCK_LOOPS     equ     300
IRQ_RATE        equ     4000
IRQ_REPEAT      equ     40
RELOAD_TICK     equ     3               ; the tick whose handler pushes and pops ES
SCRATCH_WORD    equ     0EEEEh
LAST_MARK       equ     0C0DEh

%macro LOADALL 0
        db      0Fh, 05h
%endmacro

; RESTORE_800 segment: the 102 bytes at 0000:0800h back, through a segment register whose cache may be lost.
; Keeps all registers.
%macro RESTORE_800 1
        pusha
        push    %1
        push    0
        pop     %1
        mov     bx, TABLE
        mov     si, saved800
        mov     cx, TABLE_SIZE / 2
%%word:
        mov     ax, [cs:si]
        mov     [%1:bx], ax
        add     si, 2
        add     bx, 2
        loop    %%word
        pop     %1
        popa
%endmacro

start:
        cld
        sgdt    [orig_gdt]
        mov     ax, cs
        add     ax, 1000h
        mov     [scr_seg], ax

        call    regs
        call    clocks
        call    ramdisk
        call    irq
        call    reload
        call    gate
        call    wrap
        call    close_gate
        PRINT   done_text
        EXIT

; ---------------------------------------------------------------------------------------------------------

regs:
        mov     bx, table
        mov     ax, ds_marker
        call    local_linear
        call    set_source
        mov     ax, 3450h
        mov     dx, 12h
        call    set_destination
        mov     cx, 4
        call    block_move
        mov     ax, es_marker
        call    local_linear
        call    set_source
        mov     ax, 0FFFEh
        mov     dx, 12h
        call    set_destination
        mov     cx, 4
        call    block_move

        call    base_template
        mov     word [tpl + T_AX], 1111h
        mov     word [tpl + T_BX], 2222h
        mov     word [tpl + T_CX], 3333h
        mov     word [tpl + T_DX], 4444h
        mov     word [tpl + T_SI], 5555h
        mov     word [tpl + T_DI], 6666h
        mov     word [tpl + T_BP], 7777h
        mov     word [tpl + T_FLAGS], 0F8D7h
        mov     word [tpl + T_DS], 0ABCDh
        mov     ax, 3450h
        mov     dx, 12h
        mov     bx, T_DSC
        call    set_cache
        mov     word [tpl + T_ES], 0BEEFh
        mov     ax, 0FFFCh
        mov     dx, 12h
        mov     bx, T_ESC
        call    set_cache
        mov     word [tpl + T_GDT], 3456h
        mov     byte [tpl + T_GDT + 2], 12h
        mov     word [tpl + T_GDT + 4], 0ABCDh
        mov     word [tpl + T_IP], .landed
        mov     ax, [tpl + T_MSW]
        mov     [expect + 44], ax
        mov     [expect + 20], ss
        out     0F2h, al
        cli
        mov     [tpl + T_SS], ss
        mov     [tpl + T_SP], sp
        mov     [expect + 14], sp
        call    install_table
        LOADALL
.landed:
        mov     [cs:got], ax
        mov     [cs:got + 2], bx
        mov     [cs:got + 4], cx
        mov     [cs:got + 6], dx
        mov     [cs:got + 8], si
        mov     [cs:got + 10], di
        mov     [cs:got + 12], bp
        mov     [cs:got + 14], sp
        mov     [cs:got + 16], ds
        mov     [cs:got + 18], es
        mov     [cs:got + 20], ss
        pushf
        pop     word [cs:got + 22]
        mov     ax, [0]
        mov     [cs:got + 24], ax
        mov     ax, [2]
        mov     [cs:got + 26], ax
        mov     ax, [es:2]
        mov     [cs:got + 28], ax
        mov     ax, [es:3]
        mov     [cs:got + 30], ax
        sgdt    [cs:got + 32]
        sidt    [cs:got + 38]
        smsw    [cs:got + 44]
        push    cs
        pop     ds
        push    cs
        pop     es
        RESTORE_800 ds
        lgdt    [orig_gdt]
        sti
        call    close_gate

        PRINT   regs_text
        xor     bx, bx
        xor     bp, bp
.compare:
        mov     ax, [got + bx]
        cmp     ax, [expect + bx]
        je      .same
        inc     bp
.same:
        add     bx, 2
        cmp     bx, 46
        jb      .compare
        mov     ax, bp
        call    print_number
        xor     bx, bx
.list:
        mov     ax, [got + bx]
        cmp     ax, [expect + bx]
        je      .next
        call    space
        mov     dl, '#'
        call    put_char
        push    bx
        mov     ax, bx
        shr     ax, 1
        call    print_number
        pop     bx
        mov     dl, ':'
        call    put_char
        mov     ax, [got + bx]
        call    print_hex_word
.next:
        add     bx, 2
        cmp     bx, 46
        jb      .list
        PRINT   crlf
        ret

; ---------------------------------------------------------------------------------------------------------

clocks:
        call    base_template
        mov     word [tpl + T_IP], .after_loadall
        mov     al, 0B4h                ; counter 2, both bytes, mode 2
        out     77h, al
        xor     al, al
        out     75h, al
        out     75h, al
        cli
        mov     [tpl + T_SS], ss
        mov     [tpl + T_SP], sp
        call    install_table
        mov     word [cs:count], CLOCK_LOOPS
        call    read_counter
        mov     [cs:t0], ax
.with:
        LOADALL
.after_loadall:
        dec     word [cs:count]
        jnz     .with
        call    read_counter
        mov     [cs:t1], ax
        RESTORE_800 ds
        mov     word [cs:count], CLOCK_LOOPS
        call    read_counter
        mov     [cs:t2], ax
.without:
        dec     word [cs:count]
        jnz     .without
        call    read_counter
        mov     [cs:t3], ax
        mov     al, 0B6h
        out     77h, al
        sti
        PRINT   clocks_text
        mov     ax, [t0]
        sub     ax, [t1]
        mov     bx, [t2]
        sub     bx, [t3]
        sub     ax, bx
        call    print_number
        PRINT   crlf
        ret

; Counter 2's count. Changes AX.
read_counter:
        mov     al, 80h
        out     77h, al
        in      al, 75h
        mov     ah, al
        in      al, 75h
        xchg    al, ah
        ret

; ---------------------------------------------------------------------------------------------------------

ramdisk:
        call    fill_scratch
        ; Out by LOADALL, from 12F000h on: every other block crosses a 64 KB line.
        mov     word [block], 0
.out:
        mov     bx, [block]
        call    fill_pattern
        call    block_address_out
        mov     [la_far], ax
        mov     [la_far + 2], dx
        mov     byte [la_via_es], 0
        call    la_default
        mov     word [la_si], buf
        call    la_copy
        inc     word [block]
        cmp     word [block], BLOCKS
        jb      .out
        ; Back by INT 1Fh.
        mov     word [block], 0
        mov     word [bad], 0
.back:
        call    block_address_out
        call    from_extended
        mov     bx, [block]
        mov     cx, BLOCK_WORDS
        call    check_pattern
        add     [bad], ax
        inc     word [block]
        cmp     word [block], BLOCKS
        jb      .back
        PRINT   ramdisk_text
        mov     ax, [bad]
        call    print_number

        ; Out by INT 1Fh from 170000h on, back by LOADALL.
        mov     word [block], 0
        mov     word [bad], 0
.in_out:
        mov     bx, [block]
        add     bx, BLOCKS
        call    fill_pattern
        call    block_address_in
        call    to_extended
        inc     word [block]
        cmp     word [block], BLOCKS
        jb      .in_out
        mov     word [block], 0
.in:
        call    clear_buf
        call    block_address_in
        mov     [la_far], ax
        mov     [la_far + 2], dx
        mov     byte [la_via_es], 1
        call    la_default
        mov     word [la_di], buf
        call    la_copy
        mov     bx, [block]
        add     bx, BLOCKS
        mov     cx, BLOCK_WORDS
        call    check_pattern
        add     [bad], ax
        inc     word [block]
        cmp     word [block], BLOCKS
        jb      .in
        PRINT_COUNT in_text, bad
        call    print_scratch
        call    close_gate
        ret

; DX:AX = 12F000h + block * 8000h.
block_address_out:
        mov     ax, [block]
        mov     dx, 8000h
        mul     dx
        add     ax, 0F000h
        adc     dx, 12h
        ret

; DX:AX = 170000h + block * 8000h.
block_address_in:
        mov     ax, [block]
        mov     dx, 8000h
        mul     dx
        add     dx, 17h
        ret

; ---------------------------------------------------------------------------------------------------------

irq:
        call    fill_scratch
        mov     bx, 16
        call    fill_pattern
        mov     word [buf + (BLOCK_WORDS - 1) * 2], LAST_MARK
        xor     ax, ax
        mov     dx, 1Bh
        call    to_extended             ; the last word is the one that only extended memory holds
        mov     bx, 16
        call    fill_pattern

        mov     byte [handler_mode], 0
        call    hook_timer
        mov     ax, 1Bh
        call    la_out_with_interrupts
        mov     word [la_repeat], IRQ_REPEAT
        call    la_copy
        call    unhook_timer

        call    clear_buf
        xor     ax, ax
        mov     dx, 1Bh
        call    from_extended
        mov     bx, 16
        mov     cx, BLOCK_WORDS - 1
        call    check_pattern
        cmp     word [buf + (BLOCK_WORDS - 1) * 2], LAST_MARK
        je      .mark_kept
        inc     ax
.mark_kept:
        mov     [bad], ax
        PRINT_COUNT irq_text, ticks
        PRINT_COUNT seen_text, seen_bad
        PRINT_COUNT bad_text, bad
        call    print_scratch
        ret

reload:
        call    fill_scratch
        mov     bx, 17
        call    fill_pattern
        mov     byte [handler_mode], 1
        call    hook_timer
        mov     ax, 1Ch
        call    la_out_with_interrupts
        call    la_copy
        call    unhook_timer

        call    clear_buf
        xor     ax, ax
        mov     dx, 1Ch
        call    from_extended
        ; The split: the first word of ES's own memory that changed.
        push    es
        mov     es, [scr_seg]
        xor     di, di
        mov     cx, BLOCK_WORDS - 1
        mov     ax, SCRATCH_WORD
        repe    scasw
        jne     .changed
        add     di, 2                   ; none changed: the split is at the end
.changed:
        sub     di, 2
        shr     di, 1
        mov     [split], di
        ; Below it extended memory has the pattern; from it on, ES's own memory.
        xor     bp, bp
        xor     si, si
        mov     ax, (5A01h + 17 * 1000h) & 0FFFFh
.word:
        mov     bx, si
        shl     bx, 1
        cmp     si, [split]
        jae     .own
        cmp     [buf + bx], ax
        jmp     .judge
.own:
        cmp     [es:bx], ax
.judge:
        je      .fine
        inc     bp
.fine:
        add     ax, 2
        inc     si
        cmp     si, BLOCK_WORDS - 1
        jb      .word
        pop     es
        PRINT   reload_text
        mov     ax, [split]
        call    print_number
        PRINT   bad_text
        mov     ax, bp
        call    print_number
        PRINT   crlf
        ret

hook_timer:
        mov     word [ticks], 0
        mov     word [seen_bad], 0
        push    es
        cli
        HOOK_VECTOR 08h, on_timer, old08
        sti
        TIMER_RATE IRQ_RATE, old_mask
        pop     es
        ret

unhook_timer:
        TIMER_BACK old_mask
        RESTORE_VECTOR 08h, old08
        ret

on_timer:
        push    ax
        inc     word [cs:ticks]
        cmp     byte [cs:handler_mode], 0
        jne     .reload
        cmp     byte [cs:in_copy], 0
        je      .done
        mov     ax, [es:(BLOCK_WORDS - 1) * 2]
        cmp     ax, LAST_MARK
        je      .done
        inc     word [cs:seen_bad]
        jmp     .done
.reload:
        cmp     word [cs:ticks], RELOAD_TICK
        jne     .done
        push    es
        pop     es
.done:
        mov     al, 20h
        out     00h, al
        pop     ax
        iret

; ---------------------------------------------------------------------------------------------------------

gate:
        ; 16 bytes to 109000h, by an ES base below 1 MB and a DI that crosses the line, line 20 on.
        mov     word [la_far], 0FFF0h
        mov     word [la_far + 2], 0Fh
        mov     byte [la_via_es], 0
        call    la_default
        mov     word [la_si], a20_marker
        mov     word [la_di], 9010h
        mov     word [la_count], 8
        call    la_copy
        ; Read back by a DS base of 100000h, on.
        call    clear_buf
        call    read_hma
        mov     si, a20_marker
        call    compare_16
        mov     [bad], ax
        ; Off, as the block move leaves it: the same reaches 09000h.
        call    close_gate
        call    clear_buf
        mov     byte [la_gate], 0
        call    read_hma
        push    ds
        push    0900h
        pop     ds
        xor     si, si
        call    compare_16
        pop     ds
        push    ax
        PRINT   a20_text
        mov     ax, [bad]
        call    print_number
        PRINT   off_text
        pop     ax
        call    print_number
        PRINT   crlf
        ret

read_hma:
        mov     word [la_far], 0
        mov     word [la_far + 2], 10h
        mov     word [la_si], 9000h
        mov     word [la_di], buf
        mov     byte [la_via_es], 1
        mov     word [la_count], 8
        jmp     la_copy

; AX = how many of the 8 words at DS:SI differ from those at CS:buf.
compare_16:
        xor     ax, ax
        xor     bx, bx
.word:
        mov     dx, [si + bx]
        cmp     dx, [cs:buf + bx]
        je      .same
        inc     ax
.same:
        add     bx, 2
        cmp     bx, 16
        jb      .word
        ret

wrap:
        call    clear_buf
        mov     word [la_far], 0FF00h
        mov     word [la_far + 2], 0FFh
        mov     byte [la_via_es], 1
        call    la_default
        mov     word [la_si], 0F8h
        mov     word [la_di], buf
        mov     word [la_count], 8
        call    la_copy
        call    close_gate
        ; The last four words came from 000000h.
        push    ds
        push    0
        pop     ds
        xor     si, si
        xor     ax, ax
        xor     bx, bx
.word:
        mov     dx, [si + bx]
        cmp     dx, [cs:buf + 8 + bx]
        je      .same
        inc     ax
.same:
        add     bx, 2
        cmp     bx, 8
        jb      .word
        pop     ds
        push    ax
        PRINT   wrap_text
        pop     ax
        call    print_number
        PRINT   crlf
        ret

; ---------------------------------------------------------------------------------------------------------
; LOADALL's copy: la_count words from DS:la_si to ES:la_di, la_repeat times, with the flags la_flags (IF on
; or off) while it runs. One of the two segments is the program's own, with its own base: DS when la_via_es
; is 0 (a copy out), ES when it is 1 (a copy in); the other has the scratch segment's selector and the base
; la_far. Line 20 is opened first unless la_gate is 0.

la_default:
        mov     word [la_si], 0
        mov     word [la_di], 0
        mov     word [la_count], BLOCK_WORDS
        mov     word [la_flags], 0002h
        mov     word [la_repeat], 1
        mov     byte [la_gate], 1
        ret

; The copy out of buf's first BLOCK_WORDS - 1 words to the linear address AX0000h, with interrupts on.
la_out_with_interrupts:
        mov     word [la_far], 0
        mov     [la_far + 2], ax
        mov     byte [la_via_es], 0
        call    la_default
        mov     word [la_si], buf
        mov     word [la_count], BLOCK_WORDS - 1
        mov     word [la_flags], 0202h
        ret

la_copy:
        cmp     byte [la_gate], 0
        je      .gate_as_is
        out     0F2h, al
.gate_as_is:
        call    base_template
        mov     cx, [scr_seg]
        mov     ax, [la_far]
        mov     dx, [la_far + 2]
        cmp     byte [la_via_es], 0
        jne     .copy_in
        mov     [tpl + T_ES], cx
        mov     bx, T_ESC
        jmp     .selectors
.copy_in:
        mov     [tpl + T_DS], cx
        mov     bx, T_DSC
.selectors:
        call    set_cache
        mov     ax, [la_si]
        mov     [tpl + T_SI], ax
        mov     ax, [la_di]
        mov     [tpl + T_DI], ax
        mov     ax, [la_count]
        mov     [tpl + T_CX], ax
        mov     word [tpl + T_IP], .landed
        cli
        mov     [tpl + T_SS], ss
        mov     [tpl + T_SP], sp
        call    install_table
        LOADALL
.landed:
        cmp     byte [cs:la_via_es], 0
        jne     .via_es
        RESTORE_800 ds
        jmp     .restored
.via_es:
        RESTORE_800 es
.restored:
        mov     byte [cs:in_copy], 1
        test    byte [cs:la_flags + 1], 02h
        jz      .copy
        sti
.copy:
        mov     bp, [cs:la_repeat]
.again:
        mov     si, [cs:la_si]
        mov     di, [cs:la_di]
        mov     cx, [cs:la_count]
        rep     movsw
        dec     bp
        jnz     .again
        cli
        mov     byte [cs:in_copy], 0
        push    cs
        pop     ds
        push    cs
        pop     es
        sti
        ret

; The table for the program as it stands: its own segments and stack, DOS's GDTR, the vector table as IDT,
; interrupts off.
base_template:
        push    es
        push    cs
        pop     es
        mov     di, tpl
        xor     ax, ax
        mov     cx, TABLE_SIZE / 2
        rep     stosw
        pop     es
        smsw    [tpl + T_MSW]
        mov     word [tpl + T_FLAGS], 0002h
        mov     ax, cs
        mov     [tpl + T_CS], ax
        mov     [tpl + T_DS], ax
        mov     [tpl + T_ES], ax
        call    para_linear
        mov     bx, T_CSC
        call    set_cache
        mov     byte [tpl + T_CSC + 3], 9Bh
        mov     bx, T_DSC
        call    set_cache
        mov     bx, T_ESC
        call    set_cache
        mov     ax, ss
        call    para_linear
        mov     bx, T_SSC
        call    set_cache
        mov     ax, [orig_gdt + 2]
        mov     [tpl + T_GDT], ax
        mov     al, [orig_gdt + 4]
        mov     [tpl + T_GDT + 2], al
        mov     ax, [orig_gdt]
        mov     [tpl + T_GDT + 4], ax
        mov     word [tpl + T_IDT + 4], 03FFh
        ret

; The cache at BX in the table: base DX:AX, a present, writable data segment of 64 KB. Keeps AX and DX.
set_cache:
        mov     [tpl + bx], ax
        mov     [tpl + bx + 2], dl
        mov     byte [tpl + bx + 3], 93h
        mov     word [tpl + bx + 4], 0FFFFh
        ret

; DX:AX = paragraph AX as a linear address.
para_linear:
        mov     dx, 16
        mul     dx
        ret

; With interrupts off: keeps the 102 bytes at 0000:0800h and puts the table there.
install_table:
        push    ds
        push    es
        push    0
        pop     ds
        push    cs
        pop     es
        mov     si, TABLE
        mov     di, saved800
        mov     cx, TABLE_SIZE / 2
        rep     movsw
        push    ds
        pop     es
        push    cs
        pop     ds
        mov     si, tpl
        mov     di, TABLE
        mov     cx, TABLE_SIZE / 2
        rep     movsw
        pop     es
        pop     ds
        ret

; The block move of buf's BLOCK_WORDS words to the linear address DX:AX, and from there into buf. The carry
; flag as the BIOS returns it. Changes AX, BX, CX, DX, SI and DI.
to_extended:
        mov     bx, table
        call    set_destination
        mov     ax, buf
        call    local_linear
        call    set_source
        mov     cx, BLOCK_WORDS * 2
        jmp     block_move

from_extended:
        mov     bx, table
        call    set_source
        mov     ax, buf
        call    local_linear
        call    set_destination
        mov     cx, BLOCK_WORDS * 2
        jmp     block_move

; Line 20 off again, as DOS had it, by a block move of two bytes.
close_gate:
        mov     bx, table
        mov     ax, buf
        call    local_linear
        call    set_source
        call    set_destination
        mov     cx, 2
        jmp     block_move

; ---------------------------------------------------------------------------------------------------------

; Block BX's pattern in buf: word i is 5A01h + BX * 1000h + 2i, never SCRATCH_WORD.
fill_pattern:
        mov     ax, bx
        shl     ax, 12
        add     ax, 5A01h
        mov     di, buf
        mov     cx, BLOCK_WORDS
.word:
        stosw
        add     ax, 2
        loop    .word
        ret

; AX = how many of the first CX words of buf differ from block BX's pattern.
check_pattern:
        mov     ax, bx
        shl     ax, 12
        add     ax, 5A01h
        mov     si, buf
        xor     dx, dx
.word:
        cmp     [si], ax
        je      .same
        inc     dx
.same:
        add     si, 2
        add     ax, 2
        loop    .word
        mov     ax, dx
        ret

clear_buf:
        mov     di, buf
        xor     ax, ax
        mov     cx, BLOCK_WORDS
        rep     stosw
        ret

fill_scratch:
        push    es
        mov     es, [scr_seg]
        xor     di, di
        mov     ax, SCRATCH_WORD
        mov     cx, BLOCK_WORDS
        rep     stosw
        pop     es
        ret

; " SCRATCH=", how many words of the scratch segment changed, and the line's end.
print_scratch:
        PRINT   scratch_text
        call    count_scratch
        call    print_number
        PRINT   crlf
        ret

; AX = how many words of the scratch segment changed.
count_scratch:
        push    ds
        mov     ds, [scr_seg]
        xor     si, si
        xor     ax, ax
        mov     cx, BLOCK_WORDS
.word:
        cmp     word [si], SCRATCH_WORD
        je      .same
        inc     ax
.same:
        add     si, 2
        loop    .word
        pop     ds
        ret

%include "dos_xmem.inc"

        CHARACTER_ROUTINE
        PRINT_NUMBER_ROUTINE
        PRINT_HEX_ROUTINE

regs_text       db      "REGS BAD=$"
clocks_text     db      "CLOCKS=$"
ramdisk_text    db      "RAMDISK OUT=$"
in_text         db      " IN=$"
scratch_text    db      " SCRATCH=$"
irq_text        db      "IRQ TICKS=$"
seen_text       db      " SEEN=$"
bad_text        db      " BAD=$"
reload_text     db      "RELOAD SPLIT=$"
a20_text        db      "A20 ON=$"
off_text        db      " OFF=$"
wrap_text       db      "WRAP BAD=$"
done_text       db      "LDALL done", 13, 10, "$"
crlf            db      13, 10, "$"
ds_marker       db      "DSMK"
es_marker       db      "ABCD"
a20_marker      db      "above the line!!"

        align   2
table:          XMEM_TABLE
; What REGS expects: AX-SP, DS, ES, SS, FLAGS, DS:0, DS:2, ES:2, ES:3, SGDT, SIDT, MSW.
expect          dw      1111h, 2222h, 3333h, 4444h, 5555h, 6666h, 7777h, 0
                dw      0ABCDh, 0BEEFh, 0, 08D7h
                dw      5344h, 4B4Dh, 4241h, 4342h
                dw      0ABCDh, 3456h, 0FF12h, 03FFh, 0000h, 0FF00h, 0
got             times 23 dw 0
orig_gdt        times 6 db 0
tpl             times TABLE_SIZE db 0
saved800        times TABLE_SIZE db 0
scr_seg         dw      0
la_far          dd      0
la_si           dw      0
la_di           dw      0
la_count        dw      0
la_flags        dw      0
la_repeat       dw      0
la_via_es       db      0
la_gate         db      0
handler_mode    db      0
in_copy         db      0
old_mask        db      0
old08           dd      0
block           dw      0
bad             dw      0
split           dw      0
ticks           dw      0
seen_bad        dw      0
count           dw      0
t0              dw      0
t1              dw      0
t2              dw      0
t3              dw      0

        align   16
buf:
