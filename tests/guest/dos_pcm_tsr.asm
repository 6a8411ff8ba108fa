; Under DOS: a resident player on the 86 board's PCM, interrupt 12 (INT 14h). It plays 16-bit stereo at the
; rate index that the digit on the command line names (0, 44.1 kHz, without one): a square wave of 100
; frames a period on the left and of 147 on the right, at +-2000h. It fills the FIFO with PREFILL frames,
; then, at each interrupt (level LEVEL bytes), adds CHUNK frames. INT 61h AH=1 stops the feeding, waits for
; the FIFO to run empty, stops the unit, lets go of the vectors and the mask, and answers AX chunks fed, BX
; interrupts that found no flag, CX its segment.

%include "dos.inc"
%include "board86.inc"

        jmp     install

LEVEL_CODE      equ     63              ; (63 + 1) x 128 = 8192 bytes
PREFILL         equ     4096
CHUNK           equ     2048
LEFT_PERIOD     equ     100
RIGHT_PERIOD    equ     147
HIGH            equ     20h             ; high bytes of +2000h and -2000h; the low bytes are 0
LOW             equ     0E0h

old14:          dd      0
old61:          dd      0
old_masks:      db      0, 0
control:        db      0
stopping:       db      0
chunks:         dw      0
foreign:        dw      0
left_phase:     db      0
right_phase:    db      0

; CX frames into the FIFO. Changes AX, CX and DX.
feed:   mov     dx, PCM_FIFO
.frame: mov     al, HIGH
        cmp     byte [cs:left_phase], LEFT_PERIOD / 2
        jb      .left
        mov     al, LOW
.left:  out     dx, al
        xor     al, al
        out     dx, al
        mov     al, HIGH
        cmp     byte [cs:right_phase], (RIGHT_PERIOD + 1) / 2
        jb      .right
        mov     al, LOW
.right: out     dx, al
        xor     al, al
        out     dx, al
        inc     byte [cs:left_phase]
        cmp     byte [cs:left_phase], LEFT_PERIOD
        jb      .next_right
        mov     byte [cs:left_phase], 0
.next_right:
        inc     byte [cs:right_phase]
        cmp     byte [cs:right_phase], RIGHT_PERIOD
        jb      .next
        mov     byte [cs:right_phase], 0
.next:  loop    .frame
        ret

; AL to the control register, and kept.
set_control:
        mov     [cs:control], al
        mov     dx, PCM_CONTROL
        out     dx, al
        ret

on_board:
        pusha
        mov     dx, PCM_CONTROL
        in      al, dx
        test    al, IRQ_FLAG
        jnz     .ours
        inc     word [cs:foreign]
        jmp     .eoi
.ours:  mov     al, [cs:control]        ; the flag taken back, and the interrupt let in again
        and     al, ~IRQ_FLAG
        out     dx, al
        mov     al, [cs:control]
        out     dx, al
        cmp     byte [cs:stopping], 0
        jne     .eoi
        mov     cx, CHUNK
        call    feed
        inc     word [cs:chunks]
.eoi:   EOI_SLAVE
        popa
        iret

        QUERY_HANDLER "PC"
        mov     byte [cs:stopping], 1
        sti
        mov     dx, PCM_STATUS
        mov     cx, 0
.drain: in      al, dx                  ; a second at most
        test    al, 40h
        jnz     .empty
        push    cx
        mov     cx, 20
.wait:  loop    .wait
        pop     cx
        loop    .drain
.empty: cli
        mov     al, [cs:control]
        and     al, ~(PLAY | IRQ_ENABLE | IRQ_FLAG)
        call    set_control
        BOARD_GIVEN_BACK 12, 14h, old14
        ANSWER chunks, foreign

resident_end:

install:
        xor     bl, bl
        cmp     byte [80h], 2
        jb      .rate
        mov     bl, [82h]
        sub     bl, '0'
        and     bl, 7
.rate:  cli
        mov     al, bl
        or      al, RESET_FIFO
        call    set_control
        mov     al, bl
        call    set_control
        mov     dx, PCM_FORMAT
        mov     al, 30h                 ; 16-bit, left and right
        out     dx, al
        mov     al, bl
        or      al, IRQ_ENABLE
        call    set_control
        mov     dx, PCM_FORMAT
        mov     al, LEVEL_CODE
        out     dx, al
        mov     dx, PCM_STATUS
        mov     al, 0A0h                ; the PCM at full volume
        out     dx, al
        mov     cx, PREFILL
        call    feed

        HOOK_VECTOR 14h, on_board, old14
        HOOK_VECTOR 61h, on_query, old61

        LET_IN_SLAVE 12, old_masks

        mov     al, [control]
        or      al, PLAY | IRQ_FLAG
        call    set_control
        sti

        STAY_RESIDENT resident_text, resident_end

resident_text:  db      "PLAYING", 13, 10, "$"
