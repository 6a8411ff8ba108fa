; Under DOS: runs the interval timer at 20 kHz over code that no interrupt may split, and over code that must
; come back whole from as many interrupts as land in it. The timer's handler looks at where each one landed
; (the IP that it will return to) and counts it against that place: some places are where interrupts must
; land, others where none may. It also checks that the stack is whole (SS and SP from one side of a switch),
; and goes on to DOS's handler at every twentieth tick. Then the vertical sync, whose handler ends its level
; only later, from the program, while the timer goes on. Prints a line for each scenario: its name, what went
; wrong (BAD) and how many interrupts landed where they should (HITS).

%include "dos.inc"

RATE            equ     20000
SCENARIO_TICKS  equ     6000            ; 0.3 s of the timer for each scenario that loops
CHAIN_EVERY     equ     20
REP_ROUNDS      equ     4
VSYNCS          equ     30
ALT_SP          equ     4000h           ; the other stack, below 8000h; the program's own is above it
TRACED_STEPS    equ     1 + 2 * 50

; Counters, by their index in `counts`. 0 counts the places of no interest.
C_NONE          equ     0
C_SPLIT         equ     1
C_MOVSS_BAD     equ     2
C_MOVSS_HIT     equ     3
C_POPSS_BAD     equ     4
C_POPSS_HIT     equ     5
C_HLT_BAD       equ     6
C_HLT_HIT       equ     7
C_RET_BAD       equ     8
C_RET_HIT       equ     9
C_CLI_BAD       equ     10
C_CLI_HIT       equ     11
C_DIV_BAD       equ     12
C_DIV_HIT       equ     13
C_TRAP_BAD      equ     14
C_TRAP_HIT      equ     15
C_TRACE_BAD     equ     16
C_TRACE_HIT     equ     17
C_VS_BAD        equ     18
C_VS_HIT        equ     19
C_REP1_BAD      equ     20              ; then a pair for each string instruction
COUNTERS        equ     C_REP1_BAD + 2 * 7

start:
        cld
        mov     di, site_of
        mov     cx, (counts_end - site_of + 1) / 2
        xor     ax, ax
        rep     stosw
        mov     si, sites
.site:  lodsw
        test    ax, ax
        jz      .sites_done
        mov     bx, ax
        lodsw
        mov     [bx + site_of - 100h], al
        jmp     .site
.sites_done:
        mov     ax, cs
        add     ax, 1000h
        mov     [alt_seg], ax
        add     ax, 1000h
        mov     [buf_seg], ax

        HOOK_VECTOR 01h, on_trap, old01
        HOOK_VECTOR 03h, on_int3, old03
        HOOK_VECTOR 04h, on_into, old04
        HOOK_VECTOR 05h, on_bound, old05
        HOOK_VECTOR 0Ah, on_vsync, old0a
        HOOK_VECTOR 08h, on_timer, old08
        push    ds
        pop     es
        TIMER_RATE RATE, old_mask

        call    stack_switches
        call    stack_pops
        call    sti_hlt
        call    sti_ret
        call    sti_cli
        call    div_mul
        call    traps
        call    trace
        call    strings
        call    vsync

        TIMER_BACK old_mask
        RESTORE_VECTOR 08h, old08
        RESTORE_VECTOR 0Ah, old0a
        RESTORE_VECTOR 05h, old05
        RESTORE_VECTOR 04h, old04
        RESTORE_VECTOR 03h, old03
        RESTORE_VECTOR 01h, old01

        mov     si, report
.line:  lodsw
        test    ax, ax
        jz      .reported
        mov     dx, ax
        call    print
        PRINT   bad_text
        call    print_counter
        PRINT   hits_text
        call    print_counter
        PRINT   crlf
        jmp     .line
.reported:
        EXIT

; Prints the counter that the next word of the report at SI names, and leaves SI behind that word. Changes
; AX, BX, CX and DX.
print_counter:
        lodsw
        add     ax, ax
        mov     bx, ax
        mov     ax, [counts + bx]
        push    si
        call    print_number
        pop     si
        ret

; --- Scenarios. Each loops for SCENARIO_TICKS of the timer, from `begin`; `over` says, with carry, that it
; has not yet run that long.

begin:
        mov     ax, [ticks]
        mov     [scenario_start], ax
        ret

over:
        mov     ax, [ticks]
        sub     ax, [scenario_start]
        cmp     ax, SCENARIO_TICKS
        ret

; A pause of a length that changes from round to round, so that the interrupts land at every place: from
; about a tenth of the timer's period to two of them. `vary_short` pauses an eighth as long, so that a round
; is mostly the code that it tests. Changes AX and CX.
vary:
        call    next_phase
        shl     cx, 3
        inc     cx
.pause: loop    .pause
        ret

vary_short:
        call    next_phase
        inc     cx
.pause: loop    .pause
        ret

next_phase:
        mov     al, [phase]
        add     al, 5
        and     al, 15
        mov     [phase], al
        xor     ah, ah
        mov     cx, ax
        ret

; MOV SS then MOV SP, to the other stack from registers, and back from memory as a resident program keeps
; them, with CS: before each.
stack_switches:
        call    begin
.round: call    vary_short
        mov     [saved_ss], ss
        mov     [saved_sp], sp
        mov     ax, [alt_seg]
        mov     bx, ALT_SP
..@movss_to:
        mov     ss, ax
..@movss_a:
        mov     sp, bx
..@movss_in:
        push    dx
        push    si
        pop     si
        pop     dx
..@movss_back:
        mov     ss, [cs:saved_ss]
..@movss_b:
        mov     sp, [cs:saved_sp]
..@movss_out:
        call    over
        jb      .round
        ret

; POP SS then MOV SP, to the other stack and back: SS from the stack that it leaves.
stack_pops:
        call    begin
.round: call    vary_short
        mov     dx, ss
        mov     si, sp
        push    word [alt_seg]
..@popss_to:
        pop     ss
..@popss_a:
        mov     sp, ALT_SP
..@popss_in:
        push    dx
..@popss_back:
        pop     ss
..@popss_b:
        mov     sp, si
..@popss_out:
        call    over
        jb      .round
        ret

; STI then HLT with interrupts off until then: the interrupt returns behind the HLT, never to it.
sti_hlt:
        call    begin
.round: cli
        call    vary
        sti
..@hlt_at: hlt
..@hlt_after:
        nop
        call    over
        jb      .round
        ret

; STI then RET: the interrupt comes behind the RET, at the caller.
sti_ret:
        call    begin
.round: cli
        call    vary
        call    enable_and_return
..@ret_after:
        call    over
        jb      .round
        ret

enable_and_return:
        sti
..@ret_at: ret

; STI then CLI lets none in; STI then NOP lets it in behind the NOP.
sti_cli:
        call    begin
.round: cli
        call    vary
        sti
..@cli_at: cli
        call    vary
        sti
        nop
..@cli_after:
        call    over
        jb      .round
        ret

; MUL then DIV back, and IMUL then IDIV, each of which must give what it began with.
div_mul:
        call    begin
        xor     bp, bp
.round: call    vary_short
        inc     bp
        and     bp, 0FFFh
        mov     ax, bp
        mov     bx, 0FFF1h
        mul     bx
..@div_1:  div     bx
..@div_2:  cmp     ax, bp
        jne     .bad
        test    dx, dx
        jnz     .bad
        mov     ax, bp
        neg     ax
        mov     bx, -7
        imul    bx
..@div_3:  idiv    bx
..@div_4:  neg     ax
        cmp     ax, bp
        jne     .bad
        test    dx, dx
        jz      .good
.bad:   inc     word [counts + 2 * C_DIV_BAD]
.good:  call    over
        jb      .round
        ret

; INT 3, INTO and BOUND, each with the timer's request waiting behind an STI: the instruction's own vector
; comes first, with interrupts off, and the timer's lands behind it once its handler has returned (BOUND's
; returns to the BOUND, which then passes). Then a POPF that turns interrupts on, which the request follows
; at once.
traps:
        call    begin
.round: cli
        call    wait_pending
        sti
..@int3_at:
        int     3
..@int3_after:
        cli
        call    wait_pending
        mov     al, 7Fh
        add     al, 1
        sti
..@into_at:
        into
..@into_after:
        cli
        call    wait_pending
        mov     ax, 9
        sti
..@bound_at:
        bound   ax, [bounds]
..@bound_after:
        cli
        call    wait_pending
        pushf
        pop     ax
        or      ah, 02h
        push    ax
        popf                            ; IF on: the request comes in at once, behind the POPF
..@popf_after:
        nop
..@popf_late:
        call    over
        jb      .round
        ret

wait_pending:
        call    master_irr
        test    al, 01h
        jz      wait_pending
        ret

; POPF that sets IF and TF: the trap comes behind every instruction from the one after the POPF on, however
; many interrupts land among them, and never inside their handlers.
trace:
        call    begin
.round: call    vary_short
        cli
        mov     word [steps], 0
        pushf
        pop     ax
        or      ax, 0300h
        push    ax
        popf
        mov     cx, 50
..@trace_loop:
        nop
..@trace_loop_2:
        loop    ..@trace_loop
..@trace_end:
        cmp     word [steps], TRACED_STEPS
        je      .counted
        inc     word [counts + 2 * C_TRACE_BAD]
.counted:
        call    over
        jb      .round
        ret

; --- Long repeated string instructions, with segment overrides and the prefixes in either order. The source
; is in ES, with DS on a segment of zeros, so that a lost override shows. Buffer segment: 0-7FFFh a pattern,
; 8000h-FFFFh the copies.

strings:
        mov     es, [alt_seg]
        xor     di, di
        xor     ax, ax
        mov     cx, 8000h
        rep     stosw
        mov     es, [buf_seg]
        xor     di, di
        xor     bx, bx
.fill:  call    pattern
        stosb
        inc     bx
        cmp     bx, 8000h
        jb      .fill

        mov     bp, REP_ROUNDS
.round: call    vary
        call    copy_es_rep
        call    copy_rep_es
        call    compare_es_rep
        call    scan_cs_repne
        call    load_rep_es
        call    count_zero
        dec     bp
        jnz     .round
        ret

; The pattern byte at BX: (BX * 7) XOR (BX / 256), in AL.
pattern:
        push    dx
        mov     ax, bx
        mov     dx, 7
        mul     dx
        xor     al, bh
        pop     dx
        ret

; Clears the copy, then runs the move at DI's address with the source at ES:0 and the copy at ES:8000h, and
; checks the copy and the registers; counts what differs in the counter at AX.
copy:
        push    ax
        push    di
        mov     di, 8000h
        mov     cx, 4000h
        xor     ax, ax
        rep     stosw
        pop     ax
        xor     si, si
        mov     di, 8000h
        mov     cx, 8000h
        mov     ds, [cs:alt_seg]
        call    ax
        push    cs
        pop     ds
        pop     ax
        push    ax
        or      cx, di
        cmp     si, 8000h
        jne     .bad
        test    cx, cx
        jz      .whole
.bad:   pop     bx
        push    bx
        inc     word [counts + bx]
.whole: pop     ax
        ; fall into the check of the copy

; Counts in the counter at AX each byte of ES:8000h-FFFFh that is not the pattern.
check_copy:
        push    ax
        xor     bx, bx
.byte:  call    pattern
        cmp     [es:bx + 8000h], al
        je      .same
        pop     si
        push    si
        inc     word [counts + si]
.same:  inc     bx
        cmp     bx, 8000h
        jb      .byte
        pop     ax
        ret

copy_es_rep:
        mov     di, .move
        mov     ax, 2 * (C_REP1_BAD + 0)
        jmp     copy
.move:
..@rep1_at:
        db      26h, 0F3h, 0A4h         ; ES: REP MOVSB
        ret

copy_rep_es:
        mov     di, .move
        mov     ax, 2 * (C_REP1_BAD + 2)
        jmp     copy
.move:
..@rep2_at:
        db      0F3h, 26h, 0A4h         ; REP ES: MOVSB
        ret

; The copies are the pattern: ES: REPE CMPSB finds them equal to the end.
compare_es_rep:
        xor     si, si
        mov     di, 8000h
        mov     cx, 8000h
        mov     ds, [alt_seg]
..@rep3_at:
        db      26h, 0F3h, 0A6h         ; ES: REPE CMPSB
        push    cs
        pop     ds
        jne     .bad
        or      cx, di
        cmp     si, 8000h
        jne     .bad
        test    cx, cx
        jz      .good
.bad:   inc     word [counts + 2 * (C_REP1_BAD + 4)]
.good:  ret

; CS: REPNE SCASW through the zeros of the other segment, to the one word that is not 0.
scan_cs_repne:
        mov     ax, es
        mov     es, [alt_seg]
        mov     word [es:7FF0h], 1234h
        push    ax
        xor     di, di
        mov     cx, 4000h
        mov     ax, 1234h
..@rep4_at:
        db      2Eh, 0F2h, 0AFh         ; CS: REPNE SCASW
        pop     es
        jne     .bad
        cmp     di, 7FF2h
        jne     .bad
        cmp     cx, 4000h - (7FF0h / 2 + 1)
        je      .good
.bad:   inc     word [counts + 2 * (C_REP1_BAD + 6)]
.good:  ret

; REP ES: LODSB leaves the last byte of the pattern.
load_rep_es:
        xor     si, si
        mov     cx, 8000h
        mov     ds, [alt_seg]
..@rep5_at:
        db      0F3h, 26h, 0ACh         ; REP ES: LODSB
        push    cs
        pop     ds
        mov     dl, al
        mov     bx, 7FFFh
        call    pattern
        cmp     al, dl
        jne     .bad
        cmp     si, 8000h
        jne     .bad
        test    cx, cx
        jz      .good
.bad:   inc     word [counts + 2 * (C_REP1_BAD + 8)]
.good:  ret

; With CX=0 a repeat does nothing at all, flags included.
count_zero:
        mov     si, 10h
        mov     di, 8010h
        xor     cx, cx
        mov     al, 1
        or      al, al                  ; ZF off
        db      0F3h, 0A6h              ; REPE CMPSB
        jz      .bad
        db      0F3h, 26h, 0A4h         ; REP ES: MOVSB
        db      0F2h, 0AEh              ; REPNE SCASB
        jz      .bad
        cmp     si, 10h
        jne     .bad
        cmp     di, 8010h
        jne     .bad
        mov     bx, 10h
        call    pattern
        cmp     [es:8010h], al
        je      .good
.bad:   inc     word [counts + 2 * (C_REP1_BAD + 10)]
.good:  ret

; --- The vertical sync, whose handler leaves its level in service: the program ends it once ten ticks of the
; timer, which ranks above it, have come in the meantime.
vsync:
        cli
        LET_IN  2, old_mask_2
        out     64h, al
        sti
        call    begin
.wait:  call    over
        jnb     .late
        cmp     byte [vs_pending], 0
        je      .wait
        mov     bx, [ticks]
.hold:  mov     ax, [ticks]
        sub     ax, bx
        cmp     ax, 10
        jb      .hold
        cli
        mov     byte [vs_pending], 0
        mov     al, 62h                 ; the end of level 2
        out     00h, al
        sti
        call    begin
        cmp     word [counts + 2 * C_VS_HIT], VSYNCS
        jb      .wait
        jmp     .done
.late:  inc     word [counts + 2 * C_VS_BAD]
.done:  cli
        MASK_BACK old_mask_2
        sti
        ret

; --- Handlers

on_timer:
        push    bp
        mov     bp, sp
        push    ax
        push    bx
        push    ds
        mov     ax, cs
        mov     ds, ax
        inc     word [ticks]
        cmp     [bp + 4], ax
        jne     .counted
        mov     bx, [bp + 2]
        cmp     bx, code_end
        jae     .stack
        cmp     bx, 100h
        jb      .stack
        mov     bl, [bx + site_of - 100h]
        xor     bh, bh
        add     bx, bx
        inc     word [counts + bx]
.stack: mov     bx, ss
        cmp     bx, ax
        je      .own_stack
        cmp     bx, [alt_seg]
        jne     .counted
        cmp     bp, 8000h
        jb      .counted
        inc     word [counts + 2 * C_SPLIT]
        jmp     .counted
.own_stack:
        cmp     bp, 8000h
        jae     .counted
        inc     word [counts + 2 * C_SPLIT]
.counted:
        dec     byte [chain_countdown]
        jnz     .end
        mov     byte [chain_countdown], CHAIN_EVERY
        pop     ds
        pop     bx
        pop     ax
        pop     bp
        jmp     far [cs:old08]
.end:   mov     al, 20h
        out     00h, al
        pop     ds
        pop     bx
        pop     ax
        pop     bp
        iret

; Each of the three checks where it returns to, and that interrupts are off.
%macro TRAP_HANDLER 1
        push    bp
        mov     bp, sp
        push    ax
        cmp     word [bp + 2], %1
        je      %%place
        inc     word [cs:counts + 2 * C_TRAP_BAD]
%%place:
        pushf
        pop     ax
        test    ah, 02h
        jz      %%off
        inc     word [cs:counts + 2 * C_TRAP_BAD]
%%off:  pop     ax
        pop     bp
%endmacro

on_int3:
        TRAP_HANDLER ..@int3_after
        iret

on_into:
        TRAP_HANDLER ..@into_after
        iret

on_bound:
        TRAP_HANDLER ..@bound_at
        xor     ax, ax                  ; within the bounds now
        iret

; Counts the steps, and ends the trace behind the traced loop.
on_trap:
        push    bp
        mov     bp, sp
        inc     word [cs:steps]
        cmp     word [bp + 2], ..@trace_end
        jne     .on
        and     word [bp + 6], ~0100h
.on:    pop     bp
        iret

on_vsync:
        push    ax
        cmp     byte [cs:vs_pending], 0
        je      .fresh
        inc     word [cs:counts + 2 * C_VS_BAD]
.fresh: mov     byte [cs:vs_pending], 1
        inc     word [cs:counts + 2 * C_VS_HIT]
        out     64h, al
        pop     ax
        iret

        IRR_ROUTINES
        PRINT_ROUTINE
        PRINT_NUMBER_ROUTINE

; --- Places, each with its counter: where no interrupt may land, and where they should.
sites:
        dw      ..@movss_a, C_MOVSS_BAD, ..@movss_b, C_MOVSS_BAD, ..@movss_b + 1, C_MOVSS_BAD
        dw      ..@movss_to, C_MOVSS_HIT, ..@movss_in, C_MOVSS_HIT, ..@movss_back, C_MOVSS_HIT, ..@movss_out, C_MOVSS_HIT
        dw      ..@popss_a, C_POPSS_BAD, ..@popss_b, C_POPSS_BAD
        dw      ..@popss_to, C_POPSS_HIT, ..@popss_in, C_POPSS_HIT, ..@popss_back, C_POPSS_HIT, ..@popss_out, C_POPSS_HIT
        dw      ..@hlt_at, C_HLT_BAD, ..@hlt_after, C_HLT_HIT
        dw      ..@ret_at, C_RET_BAD, ..@ret_after, C_RET_HIT
        dw      ..@cli_at, C_CLI_BAD, ..@cli_after, C_CLI_HIT
        dw      ..@div_1, C_DIV_HIT, ..@div_2, C_DIV_HIT, ..@div_3, C_DIV_HIT, ..@div_4, C_DIV_HIT
        dw      ..@int3_at, C_TRAP_BAD, ..@into_at, C_TRAP_BAD
        dw      ..@int3_after, C_TRAP_HIT, ..@into_after, C_TRAP_HIT, ..@bound_at, C_TRAP_HIT
        dw      ..@popf_after, C_TRAP_HIT, ..@popf_late, C_TRAP_BAD
        dw      ..@trace_loop, C_TRACE_HIT, ..@trace_loop_2, C_TRACE_HIT
        ; A repeat resumes from its first prefix, never from inside the instruction.
        dw      ..@rep1_at, C_REP1_BAD + 1, ..@rep1_at + 1, C_REP1_BAD, ..@rep1_at + 2, C_REP1_BAD
        dw      ..@rep2_at, C_REP1_BAD + 3, ..@rep2_at + 1, C_REP1_BAD + 2, ..@rep2_at + 2, C_REP1_BAD + 2
        dw      ..@rep3_at, C_REP1_BAD + 5, ..@rep3_at + 1, C_REP1_BAD + 4, ..@rep3_at + 2, C_REP1_BAD + 4
        dw      ..@rep4_at, C_REP1_BAD + 7, ..@rep4_at + 1, C_REP1_BAD + 6, ..@rep4_at + 2, C_REP1_BAD + 6
        dw      ..@rep5_at, C_REP1_BAD + 9, ..@rep5_at + 1, C_REP1_BAD + 8, ..@rep5_at + 2, C_REP1_BAD + 8
        dw      0

; What is reported: a name, the counter of what went wrong, the counter of hits.
report:
        dw      n_stack, C_SPLIT, C_MOVSS_HIT
        dw      n_movss, C_MOVSS_BAD, C_MOVSS_HIT
        dw      n_popss, C_POPSS_BAD, C_POPSS_HIT
        dw      n_hlt, C_HLT_BAD, C_HLT_HIT
        dw      n_ret, C_RET_BAD, C_RET_HIT
        dw      n_cli, C_CLI_BAD, C_CLI_HIT
        dw      n_div, C_DIV_BAD, C_DIV_HIT
        dw      n_trap, C_TRAP_BAD, C_TRAP_HIT
        dw      n_trace, C_TRACE_BAD, C_TRACE_HIT
        dw      n_rep1, C_REP1_BAD, C_REP1_BAD + 1
        dw      n_rep2, C_REP1_BAD + 2, C_REP1_BAD + 3
        dw      n_rep3, C_REP1_BAD + 4, C_REP1_BAD + 5
        dw      n_rep4, C_REP1_BAD + 6, C_REP1_BAD + 7
        dw      n_rep5, C_REP1_BAD + 8, C_REP1_BAD + 9
        dw      n_zero, C_REP1_BAD + 10, C_NONE
        dw      n_vsync, C_VS_BAD, C_VS_HIT
        dw      0

n_stack:        db      "STACK$"
n_movss:        db      "MOVSS$"
n_popss:        db      "POPSS$"
n_hlt:          db      "STIHLT$"
n_ret:          db      "STIRET$"
n_cli:          db      "STICLI$"
n_div:          db      "DIVMUL$"
n_trap:         db      "TRAPS$"
n_trace:        db      "TRACE$"
n_rep1:         db      "ESREPMOVSB$"
n_rep2:         db      "REPESMOVSB$"
n_rep3:         db      "ESREPECMPSB$"
n_rep4:         db      "CSREPNESCASW$"
n_rep5:         db      "REPESLODSB$"
n_zero:         db      "CXZERO$"
n_vsync:        db      "VSYNC$"
bad_text:       db      " BAD=$"
hits_text:      db      " HITS=$"
crlf:           db      13, 10, "$"

bounds:         dw      0, 5
old01:          dd      0
old03:          dd      0
old04:          dd      0
old05:          dd      0
old08:          dd      0
old0a:          dd      0
old_mask:       db      0
old_mask_2:     db      0
chain_countdown: db     CHAIN_EVERY
phase:          db      0
vs_pending:     db      0
alt_seg:        dw      0
buf_seg:        dw      0
ticks:          dw      0
scenario_start: dw      0
steps:          dw      0
saved_ss:       dw      0
saved_sp:       dw      0

code_end:
; Beyond the file, cleared at the start: the counter of each place of the code, then the counters.
site_of:
counts          equ     site_of + (code_end - $$)
counts_end      equ     counts + 2 * COUNTERS
