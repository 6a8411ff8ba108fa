; Under DOS: the OPN timers and the FM section of the PC-9801-86's OPNA at 188h (interrupt 12, INT 14h) as a
; music driver times them.
;
; First, with the interrupts off, the timers polled and timed on the interval timer's counter 0 (mode 2, its
; full count), in its ticks: "B1=" timer B at 221 from its start to its flag, "B2=" the next period from
; that flag, the flag cleared 2 ms late and the timer left loaded, "RS=" from a restart in the middle of a period (load
; off and on again) to the flag, "KP=" from the start to the flag where the load bit was written again in
; the middle, "N1=" and "N2=" the period in which the count is changed to 200 and the one after it, "A1="
; timer A at 524 from its start, "EN=" from a start without the flag enabled, enabled in the middle of the
; second period, to the flag. "ST=" the status after both flags stood and A's was cleared, after B's was
; cleared too, and 12 ms after a start of B without its flag enabled, in hexadecimal.
;
; Then a script of scenes on FM channels 1 and 3, one operator heard, stepped from timer A's interrupt at
; 913 (111 x 18 us, some 2 ms) with its flag cleared at each tick: a note struck, struck again by a key off
; and on, then keyed on again only; the frequency's bytes in their order and in the wrong one; a slide and a
; fade written at every tick; and channel 3's special mode slid on its first operator and then switched off.
; The test (tests/system/dos_fmtiming_test.cpp) holds the same timeline. Prints "DONE" and the ticks on
; which the flag was missing ("NOFLAG=") at the end.

%include "dos.inc"
%include "opn.inc"

        jmp     start

TIMER_A         equ     913
TIMER_B         equ     221
HALF_B          equ     12000           ; counter 0's ticks: inside the first half of timer B's period
ENABLE_WAIT     equ     30000           ; and past the end of the first period, before the second
LATE            equ     5000            ; how long a flag stands before it is cleared
LIMIT           equ     62000           ; beyond which a flag has not come

; The script: three bytes a step.
OP_WRITE        equ     0               ; register, value
OP_WAIT         equ     1               ; -, ticks
OP_SLIDE        equ     2               ; register pair (0A0h or 0A9h), ticks: the F-number up by 2 each tick
OP_FADE         equ     3               ; -, ticks: the total level of S1 of channel 1 down a step each tick
OP_PITCH        equ     4               ; register pair, -: the block and F-number from the next word
OP_MODE         equ     5               ; -, bits of register 27h kept beside timer A's
OP_END          equ     6

%macro W 2
        db      OP_WRITE, %1, %2
%endmacro
%macro T 1
        db      OP_WAIT, 0, %1
%endmacro
%macro SLIDE 2
        db      OP_SLIDE, %1, %2
%endmacro
%macro FADE 1
        db      OP_FADE, 0, %1
%endmacro
; PITCH pair, block, fnum
%macro PITCH 3
        db      OP_PITCH, %1, 0
        dw      ((%2) << 11) | (%3)
%endmacro
%macro MODE 1
        db      OP_MODE, 0, %1
%endmacro

script:
        ; 1. Struck, 50 ticks; struck again by key off and on at once, 50; keyed on again only, 50; off, 10.
        ; S1 decays at D1R 18 towards SL 15.
        PITCH   0A0h, 4, 1038
        W       60h, 12h
        W       80h, 0FFh
        W       28h, 10h
        T       50
        W       28h, 00h
        W       28h, 10h
        T       50
        W       28h, 10h
        T       50
        W       28h, 00h
        T       10
        ; 2. Held without decay. The bytes in order, 25 ticks; A0h before A4h, 25; A0h again, 25; A4h
        ; alone, 25; off, 5.
        W       60h, 00h
        W       80h, 0Fh
        W       0A4h, (4 << 3) | (1038 >> 8)
        W       0A0h, 1038 & 0FFh
        W       28h, 10h
        T       25
        W       0A0h, 654 & 0FFh
        W       0A4h, (3 << 3) | (654 >> 8)
        T       25
        W       0A0h, 654 & 0FFh
        T       25
        W       0A4h, (5 << 3) | 3
        T       25
        W       28h, 00h
        T       5
        ; 3. A slide from block 4, F-number 600 to 1100, 250 ticks; off, 5.
        PITCH   0A0h, 4, 600
        W       28h, 10h
        SLIDE   0A0h, 250
        W       28h, 00h
        T       5
        ; 4. A fade: 10 ticks at TL 0, then 64 ticks down a step each; off, 5.
        PITCH   0A0h, 4, 1038
        W       28h, 10h
        T       10
        FADE    64
        W       28h, 00h
        T       5
        W       40h, 00h
        ; 5. Channel 3's special mode: S1 from A9h/ADh at block 4, F-number 600, the channel's own at block 5,
        ; 700. Keyed, 10 ticks; slid to 800, 100; the mode off, 25; off, 5.
        MODE    40h
        PITCH   0A2h, 5, 700
        PITCH   0A9h, 4, 600
        W       28h, 12h
        T       10
        SLIDE   0A9h, 100
        MODE    00h
        T       25
        W       28h, 02h
        T       5
        db      OP_END, 0, 0

old14:          dd      0
old_masks:      db      0, 0
mode:           db      0
done:           db      0
no_flag:        dw      0
wait_left:      db      0
effect:         db      0               ; OP_SLIDE, OP_FADE or 0
effect_pair:    db      0
fnum:           dw      0
level:          db      0
step_at:        dw      script
reference:      dw      0

        OPN_ROUTINES
        PRINT_NUMBER_ROUTINE
        PRINT_HEX_ROUTINE
        CHARACTER_ROUTINE

; The F-number in `fnum` to the register pair at AL (A0h-A2h or A8h-AAh): the high byte first.
write_pitch:
        push    ax
        add     al, 4
        mov     ah, [cs:fnum + 1]
        call    opn
        sub     al, 4
        mov     ah, [cs:fnum]
        call    opn
        pop     ax
        ret

; One tick of the script.
tick:
        cmp     byte [cs:wait_left], 0
        je      .steps
        cmp     byte [cs:effect], OP_SLIDE
        jne     .not_slide
        add     word [cs:fnum], 2
        mov     al, [cs:effect_pair]
        call    write_pitch
        jmp     .waited
.not_slide:
        cmp     byte [cs:effect], OP_FADE
        jne     .waited
        inc     byte [cs:level]
        mov     ah, [cs:level]
        mov     al, 40h
        call    opn
.waited:
        dec     byte [cs:wait_left]
        jnz     .out
.steps: mov     si, [cs:step_at]
.step:  mov     bl, [cs:si]
        mov     ax, [cs:si + 1]
        add     si, 3
        cmp     bl, OP_WRITE
        jne     .not_write
        call    opn
        jmp     .step
.not_write:
        cmp     bl, OP_PITCH
        jne     .not_pitch
        mov     dx, [cs:si]
        add     si, 2
        mov     [cs:fnum], dx
        call    write_pitch
        jmp     .step
.not_pitch:
        cmp     bl, OP_MODE
        jne     .not_mode
        mov     [cs:mode], ah
        or      ah, 15h
        mov     al, 27h
        call    opn
        jmp     .step
.not_mode:
        cmp     bl, OP_END
        je      .end
        mov     [cs:effect], bl
        mov     [cs:effect_pair], al
        mov     [cs:wait_left], ah
        cmp     bl, OP_FADE
        jne     .keep
        mov     byte [cs:level], 0
        jmp     .keep
.end:   mov     byte [cs:done], 1
.keep:  mov     [cs:step_at], si
.out:   ret

on_board:
        pusha
        mov     dx, OPN
        in      al, dx
        test    al, 01h
        jnz     .tick
        inc     word [cs:no_flag]
        jmp     .eoi
.tick:  mov     ah, [cs:mode]
        or      ah, 15h                 ; clear A, keep it enabled and loaded
        mov     al, 27h
        call    opn
        cmp     byte [cs:done], 0
        jne     .eoi
        call    tick
.eoi:   EOI_SLAVE
        popa
        iret

        READ_TIMER_ROUTINE

; The reference is now.
mark:   push    ax
        call    read_timer
        mov     [reference], ax
        pop     ax
        ret

; AX: ticks since the reference.
since:  call    read_timer
        neg     ax
        add     ax, [reference]
        ret

; Waits for a flag of BL in the status; AX the ticks since the reference when it stood, LIMIT or more when
; it did not come.
await_flag:
        mov     dx, OPN
.poll:  in      al, dx
        test    al, bl
        jnz     .came
        call    since
        cmp     ax, LIMIT
        jb      .poll
        ret
.came:  call    since
        ret

; Waits until AX ticks have passed since the reference.
await_ticks:
        mov     cx, ax
.poll:  call    since
        cmp     ax, cx
        jb      .poll
        ret

; Stops both timers and clears both flags, and sets timer B's count to 221.
timers_off:
        mov     ax, 3027h
        call    opn
        mov     ax, (TIMER_B << 8) | 26h
        call    opn
        ret

; Timer B started afresh, its flag enabled, the reference its start; back inside its first period.
b_to_middle:
        call    timers_off
        mov     ax, 2A27h
        call    opn
        call    mark
        mov     ax, HALF_B
        call    await_ticks
        ret

; RESULT text, cell: prints the label at text and the word at cell, then a blank. Changes AX, BX, CX and DX.
%macro RESULT 2
        PRINT_COUNT %1, %2
        call    space
%endmacro

start:
        cli
        TIMER_FREE_RUNNING
        mov     ax, (TIMER_A >> 2 << 8) | 24h
        call    opn
        mov     ax, ((TIMER_A & 3) << 8) | 25h
        call    opn
        call    timers_off

        ; B1, B2: the first period from the start, the next from its flag.
        mov     ax, 2A27h
        call    opn
        call    mark
        mov     bl, 02h
        call    await_flag
        mov     [b1], ax
        call    mark
        mov     ax, LATE
        call    await_ticks
        mov     ax, 2A27h               ; the flag cleared late, the timer still loaded
        call    opn
        mov     bl, 02h
        call    await_flag
        mov     [b2], ax

        ; RS: restarted in the middle.
        call    b_to_middle
        mov     ax, 0827h
        call    opn
        mov     ax, 0A27h
        call    opn
        call    mark
        mov     bl, 02h
        call    await_flag
        mov     [rs], ax

        ; KP: the load bit written again in the middle.
        call    b_to_middle
        mov     ax, 0A27h
        call    opn
        mov     bl, 02h
        call    await_flag
        mov     [kp], ax

        ; N1, N2: the count changed in the middle of a period.
        call    b_to_middle
        mov     ax, (200 << 8) | 26h
        call    opn
        mov     bl, 02h
        call    await_flag
        mov     [n1], ax
        call    mark
        mov     ax, 2A27h
        call    opn
        call    await_flag
        mov     [n2], ax

        ; A1: timer A from its start.
        call    timers_off
        mov     ax, 1527h
        call    opn
        call    mark
        mov     bl, 01h
        call    await_flag
        mov     [a1], ax

        ; EN: B loaded without its flag, enabled in its second period.
        call    timers_off
        mov     ax, 0227h
        call    opn
        call    mark
        mov     ax, ENABLE_WAIT
        call    await_ticks
        mov     ax, 0A27h
        call    opn
        mov     bl, 02h
        call    await_flag
        mov     [en], ax

        ; ST: both flags, then each cleared; B without its flag enabled.
        call    timers_off
        mov     ax, 3F27h
        call    opn
        call    mark
        mov     dx, OPN
.both:  in      al, dx
        and     al, 03h
        cmp     al, 03h
        je      .stood
        call    since
        cmp     ax, LIMIT
        jb      .both
.stood: mov     ax, 1F27h
        call    opn
        in      al, dx
        mov     [st], al
        mov     ax, 2F27h
        call    opn
        in      al, dx
        mov     [st + 1], al
        call    timers_off
        mov     ax, 0227h
        call    opn
        call    mark
        mov     ax, 29491               ; 12 ms
        call    await_ticks
        in      al, dx
        mov     [st + 2], al
        call    timers_off

        ; The script's voices: channels 1 and 3 as algorithm 7, S1 alone heard.
        mov     ax, 07B0h
        call    opn
        mov     ax, 07B2h
        call    opn
        FM_LONE_OPERATOR 0, opn
        mov     cl, 2
        FM_LONE_OPERATOR 0, opn, cl
        mov     al, 36h                 ; counter 0 back as the BIOS leaves it
        out     77h, al
        xor     al, al
        out     71h, al
        out     71h, al
        HOOK_VECTOR 14h, on_board, old14
        LET_IN_SLAVE 12, old_masks
        mov     ax, 1527h
        call    opn
        sti
.play:  cmp     byte [done], 0
        je      .play
        cli
        call    timers_off
        mov     ax, 0028h
        call    opn
        mov     ax, 0228h
        call    opn
        MASK_BACK_SLAVE 12, old_masks
        sti
        RESTORE_VECTOR 14h, old14

        RESULT  t_b1, b1
        RESULT  t_b2, b2
        RESULT  t_rs, rs
        RESULT  t_kp, kp
        call    new_line
        RESULT  t_n1, n1
        RESULT  t_n2, n2
        RESULT  t_a1, a1
        RESULT  t_en, en
        call    new_line
        PRINT   t_st
        mov     si, st
        mov     cx, 3
.status:
        lodsb
        call    print_hex_byte
        call    space
        loop    .status
        call    new_line
        RESULT  t_no_flag, no_flag
        call    new_line
        PRINT   t_done
        EXIT

b1:     dw      0
b2:     dw      0
rs:     dw      0
kp:     dw      0
n1:     dw      0
n2:     dw      0
a1:     dw      0
en:     dw      0
st:     db      0, 0, 0

t_b1:   db      "B1=$"
t_b2:   db      "B2=$"
t_rs:   db      "RS=$"
t_kp:   db      "KP=$"
t_n1:   db      "N1=$"
t_n2:   db      "N2=$"
t_a1:   db      "A1=$"
t_en:   db      "EN=$"
t_st:   db      "ST=$"
t_no_flag:
        db      "NOFLAG=$"
t_done: db      "DONE", 13, 10, "$"
