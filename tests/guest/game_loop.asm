; The main loop of a game. A vertical-sync handler on INT 0Ah, re-armed through port 64h each frame; a
; music driver on both OPN timers of the board at 188h (interrupt 12), which answers every flag it finds
; before it leaves, as drivers do; the system timer on INT 08h. In the loop the processor latches and reads
; counter 0 for fine timing, reads a key group through INT 18h and the joystick through the PSG, and once
; a frame fills a line through the GRCG and copies it with the EGC.
; Results: words 0 frames, 2 timer A, 4 timer B, 6 ticks, 8 music interrupts that found no flag,
; 10 times the fine time ran backwards, 12 lines copied wrongly, 14 frames drawn; bytes 16 the key group 3,
; 17 the joystick, 18 the keyboard interrupts.

%include "guest.inc"
%include "opn.inc"

frames          equ     results
timer_a_count   equ     results + 2
timer_b_count   equ     results + 4
tick_count      equ     results + 6
no_flag_count   equ     results + 8
backwards       equ     results + 10
bad_lines       equ     results + 12
drawn           equ     results + 14
key_group       equ     results + 16
joystick        equ     results + 17
key_irqs        equ     results + 18
last_low        equ     results + 20
last_high       equ     results + 22
frame_flag      equ     results + 24
old_key         equ     results + 26

TICK            equ     6000h
TIMER_A         equ     512             ; 512 x 18 us
TIMER_B         equ     0C8h            ; 56 x 288 us

        SET_VECTOR 08h, on_tick
        SET_VECTOR 0Ah, on_vsync
        SET_VECTOR 14h, on_music
        HOOK_VECTOR 09h, on_key, old_key      ; the keyboard goes on to the BIOS

        OUTB    6Ah, 01h                ; 16 colours, plane E mapped
        OUTB    77h, 34h                ; counter 0: rate generator
        OUTB    71h, TICK & 0FFh
        OUTB    71h, TICK >> 8
        mov     dx, OPN
        mov     ax, 3027h               ; stop the timers that the BIOS started
        call    opn
        OPN_SET_TIMERS TIMER_A, TIMER_B
        mov     ax, 0BF07h              ; port A in, port B out
        call    opn
        mov     ax, 800Fh
        call    opn
        mov     ax, 3F27h               ; both timers: clear, enable, load
        call    opn
        in      al, 02h
        and     al, 7Ah                 ; the timer, the keyboard, the sync and the slave
        out     02h, al
        in      al, 0Ah
        and     al, 0EFh                ; request 12
        out     0Ah, al
        out     64h, al
        sti

main:   call    fine_time
        mov     ah, 04h                 ; key group 3 holds A
        mov     al, 3
        int     18h
        mov     [key_group], ah
        mov     dx, OPN
        cli
        mov     al, 0Eh
        out     dx, al
        add     dx, 2
        in      al, dx
        sti
        mov     [joystick], al
        cmp     byte [frame_flag], 0
        je      main
        mov     byte [frame_flag], 0
        call    draw
        jmp     main

        OPN_ROUTINE

; Ticks x TICK + the count gone: it never goes back.
fine_time:
        cli
        mov     bx, [tick_count]
        OUTB    77h, 00h
        in      al, 71h
        mov     cl, al
        in      al, 71h
        mov     ch, al
        in      al, 00h                 ; a tick that has come but is not served yet
        test    al, 01h
        jz      .counted
        cmp     cx, TICK / 2
        jb      .counted
        inc     bx
.counted:
        sti
        mov     ax, TICK
        mul     bx
        mov     si, ax
        mov     di, dx
        mov     ax, TICK
        sub     ax, cx
        add     si, ax
        adc     di, 0
        cmp     di, [last_high]
        ja      .ahead
        jb      .back
        cmp     si, [last_low]
        jae     .ahead
.back:  inc     word [backwards]
.ahead: mov     [last_low], si
        mov     [last_high], di
        ret

; A line of 40 words in the frame's colour through the GRCG, then the EGC copies it ten lines down.
draw:   push    es
        mov     ax, 0A800h
        mov     es, ax
        mov     bl, [frames]
        and     bl, 0Fh
        OUTB    7Ch, 80h
        mov     cx, 4
        mov     ah, bl
.tile:  xor     al, al
        shr     ah, 1
        sbb     al, 0
        out     7Eh, al
        loop    .tile
        xor     di, di
        mov     cx, 40
        rep stosw

        OUTB    6Ah, 07h
        OUTB    6Ah, 05h
        mov     dx, 4A2h
        mov     ax, 00FFh
        out     dx, ax
        mov     dx, 4A8h
        mov     ax, 0FFFFh
        out     dx, ax
        mov     dx, 4A0h
        mov     ax, 0FFF0h
        out     dx, ax
        mov     dx, 4A4h
        mov     ax, 28F0h
        out     dx, ax
        mov     dx, 4ACh
        xor     ax, ax
        out     dx, ax
        mov     dx, 4AEh
        mov     ax, 40 * 16 - 1
        out     dx, ax
        push    ds
        push    es
        pop     ds
        xor     si, si
        mov     di, 800
        mov     cx, 40
        rep movsw
        pop     ds
        OUTB    6Ah, 04h
        OUTB    6Ah, 06h
        OUTB    7Ch, 00h

        mov     dx, 0A800h              ; each plane of the copy holds its bit of the colour
        mov     cx, 4
        mov     ah, bl
.plane: mov     es, dx
        xor     al, al
        shr     ah, 1
        sbb     al, 0
        mov     di, 800
        push    cx
        mov     cx, 80
        repe scasb
        pop     cx
        je      .same
        inc     word [bad_lines]
.same:  add     dx, 0800h
        cmp     dx, 0C000h
        jne     .next
        mov     dx, 0E000h
.next:  loop    .plane
        inc     word [drawn]
        pop     es
        ret

on_vsync:
        push    ax
        inc     word [cs:frames]
        mov     byte [cs:frame_flag], 1
        out     64h, al
        OUTB    00h, 20h
        pop     ax
        iret

on_tick:
        push    ax
        inc     word [cs:tick_count]
        OUTB    00h, 20h
        pop     ax
        iret

on_key:
        inc     byte [cs:key_irqs]
        jmp     far [cs:old_key]

; Answers every flag it finds, and writes the chip for a while as a driver does.
on_music:
        push    ax
        push    cx
        push    dx
        push    ds
        push    cs
        pop     ds
        mov     dx, OPN
        in      al, dx
        test    al, 03h
        jnz     .flags
        inc     word [no_flag_count]
.flags: test    al, 01h
        jz      .no_a
        inc     word [timer_a_count]
.no_a:  test    al, 02h
        jz      .no_b
        inc     word [timer_b_count]
.no_b:  and     al, 03h
        jz      .end
        mov     ah, al
        shl     ah, 4
        or      ah, 0Fh
        mov     al, 27h
        call    opn
        mov     cx, 150                 ; the driver's work
.work:  mov     al, 28h
        out     dx, al
        loop    .work
        in      al, dx                  ; a flag that rose meanwhile is answered now
        jmp     .flags
.end:
        END_SLAVE_INTERRUPT
        pop     ds
        pop     dx
        pop     cx
        pop     ax
        iret
