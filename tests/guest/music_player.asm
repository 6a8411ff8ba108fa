; A music player on the PC-9801-86 board at 188h (interrupt 12) with the MPU-98II at E0D0h (interrupt 6):
; the board's PCM streams a wave that the test left at 2000:0000, refilled on each FIFO interrupt; both
; OPN timers run a tempo; the main loop sends MIDI at the full rate in UART mode, waiting on the busy bit
; before each byte, and watches the FIFO's empty bit. The board's handler answers every flag it finds,
; the timers' and the PCM's, before it leaves.
; Results: words 0 PCM interrupts, 2 timer A, 4 timer B, 6 board interrupts that found no flag, 8 times the
; FIFO was seen empty, 10 MIDI messages sent, 12 MIDI interrupts, 14 bytes read from the MIDI interface,
; byte 16 the last of them.

%include "guest.inc"
%include "board86.inc"
%include "opn.inc"
%include "mpu.inc"

pcm_count       equ     results
timer_a_count   equ     results + 2
timer_b_count   equ     results + 4
no_flag_count   equ     results + 6
empty_count     equ     results + 8
midi_count      equ     results + 10
mpu_irq_count   equ     results + 12
mpu_read_count  equ     results + 14
mpu_last        equ     results + 16
wave_pos        equ     results + 18
playing         equ     results + 20


WAVE_SEG        equ     2000h
WAVE_LEN        equ     900             ; twenty periods of 45 samples
LEVEL           equ     7               ; (7 + 1) x 128 bytes
REFILL          equ     2048            ; bytes at each interrupt
CONTROL         equ     0B4h            ; play, interrupt on, its flag, 11025 Hz
TIMER_A         equ     512
TIMER_B         equ     0C8h

        cld
        SET_VECTOR 14h, on_board
        SET_VECTOR 0Eh, on_mpu
        mov     word [wave_pos], 0
        mov     byte [playing], 0

        mov     dx, OPN
        mov     ax, 3027h               ; stop the timers that the BIOS started
        call    opn

        call    mpu_ready
        mov     dx, MPU_STATUS
        mov     al, 3Fh                 ; UART mode
        out     dx, al

        OUTB    PCM_STATUS, 0A0h        ; full level
        OUTB    PCM_CONTROL, 08h        ; FIFO reset
        OUTB    PCM_CONTROL, 00h
        OUTB    PCM_FORMAT, 60h         ; 8-bit, left
        OUTB    PCM_CONTROL, CONTROL & 7Fh
        OUTB    PCM_FORMAT, LEVEL
        mov     cx, (LEVEL + 1) * 128 + REFILL
        call    feed
        OUTB    PCM_CONTROL, CONTROL
        mov     byte [playing], 1

        mov     dx, OPN
        OPN_SET_TIMERS TIMER_A, TIMER_B
        mov     ax, 3F27h               ; both timers: clear, enable, load
        call    opn

        in      al, 02h
        and     al, 3Fh                 ; the MIDI interface and the slave
        out     02h, al
        in      al, 0Ah
        and     al, 0EFh                ; request 12
        out     0Ah, al
        sti

        mov     al, 90h                 ; note 69 on channel 1
        call    midi
        mov     al, 69
        call    midi
        mov     al, 100
        call    midi

main:   mov     al, 0E0h                ; the bend at its centre, over and over
        call    midi
        mov     al, 00h
        call    midi
        mov     al, 40h
        call    midi
        inc     word [midi_count]
        mov     dx, PCM_STATUS
        in      al, dx
        test    al, 40h
        jz      main
        inc     word [empty_count]
        jmp     main

; Waits until the interface takes a byte.
mpu_ready:
        push    ax
        push    dx
        mov     dx, MPU_STATUS
.wait:  in      al, dx
        test    al, 40h
        jnz     .wait
        pop     dx
        pop     ax
        ret

midi:   call    mpu_ready
        push    dx
        mov     dx, MPU_DATA
        out     dx, al
        pop     dx
        ret

        OPN_ROUTINE

; CX bytes of the wave into the FIFO, going on from where the last refill ended.
feed:   push    ax
        push    dx
        push    si
        push    ds
        mov     si, [cs:wave_pos]
        mov     ax, WAVE_SEG
        mov     ds, ax
        mov     dx, PCM_FIFO
.next:  lodsb
        out     dx, al
        cmp     si, WAVE_LEN
        jb      .on
        xor     si, si
.on:    loop    .next
        pop     ds
        mov     [cs:wave_pos], si
        pop     si
        pop     dx
        pop     ax
        ret

on_board:
        pusha
        push    ds
        push    cs
        pop     ds
        xor     bp, bp                  ; flags found
.again: mov     dx, OPN
        in      al, dx
        and     al, 03h
        jz      .pcm
        inc     bp
        test    al, 01h
        jz      .no_a
        inc     word [timer_a_count]
.no_a:  test    al, 02h
        jz      .no_b
        inc     word [timer_b_count]
.no_b:  mov     ah, al
        shl     ah, 4
        or      ah, 0Fh
        mov     al, 27h
        call    opn
        mov     cx, 600                 ; the driver's work for the tick
.work:  mov     al, 28h
        out     dx, al
        loop    .work
        jmp     .again
.pcm:   mov     dx, PCM_CONTROL
        in      al, dx
        test    al, 10h
        jz      .end
        inc     bp
        inc     word [pcm_count]
        mov     cx, REFILL
        call    feed
        OUTB    PCM_CONTROL, CONTROL & 0EFh
        OUTB    PCM_CONTROL, CONTROL
        jmp     .again
.end:   test    bp, bp
        jnz     .eoi
        inc     word [no_flag_count]
.eoi:
        END_SLAVE_INTERRUPT
        pop     ds
        popa
        iret

on_mpu: push    ax
        push    dx
        inc     word [cs:mpu_irq_count]
.read:  mov     dx, MPU_STATUS
        in      al, dx
        test    al, 80h
        jnz     .done
        mov     dx, MPU_DATA
        in      al, dx
        inc     word [cs:mpu_read_count]
        mov     [cs:mpu_last], al
        jmp     .read
.done:  OUTB    00h, 20h
        pop     dx
        pop     ax
        iret
