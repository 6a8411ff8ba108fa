; Under DOS: a resident player on the AMD-98's three PSGs, ticking on the board's own timer (counter at DCh,
; mode 3, count 19968: 10 ms of its 1.9968 MHz clock) on interrupt 13 (INT 15h). The score is six notes in a
; loop: tone A of the first PSG (the right), tone C of the second (the left) and tone B of the third (both),
; in turn, at several volumes; each sounds for 24 ticks and is followed by 6 ticks of silence. The third PSG
; is written through the output ports of the first two, and its own output port beats the bass drum once as
; the timer starts; the first note comes on the 101st tick. INT 61h AH=1 stops it, lets go of the vectors and the mask, and answers
; AX ticks, BX registers that did not read back as written, CX its segment.

%include "dos.inc"

        jmp     install

TIMER_COUNT     equ     19968
NOTE_TICKS      equ     24
STEP_TICKS      equ     30
NOTES           equ     6

SELECT_A        equ     0D8h
SELECT_B        equ     0D9h
DATA_A          equ     0DAh
DATA_B          equ     0DBh
TIMER_DATA      equ     0DCh
TIMER_CONTROL   equ     0DEh

PORT_B          equ     15              ; the output port of each PSG
BASS_DRUM       equ     01h

old15:          dd      0
old61:          dd      0
old_masks:      db      0, 0
ticks:          dw      0
misread:        dw      0
phase:          db      0
note:           db      0
wait_ticks:     db      100

; The PSG (0-2), its channel (0-2), the volume and the tone period.
score:          db      0, 0, 15
                dw      284
                db      1, 2, 13
                dw      200
                db      2, 1, 15
                dw      500
                db      0, 0, 14
                dw      150
                db      1, 2, 15
                dw      100
                db      2, 1, 12
                dw      320

; psg1, psg2, psg3: AH to register AL of that PSG. psg1 and psg2 read it back. Change nothing.
psg1:   push    dx
        mov     dx, SELECT_A
        jmp     psg_direct
psg2:   push    dx
        mov     dx, SELECT_B
psg_direct:
        out     dx, al
        add     dx, 2
        xchg    al, ah
        out     dx, al
        push    cx
        mov     cl, al
        in      al, dx
        cmp     al, cl
        mov     al, cl
        pop     cx
        je      .same
        inc     word [cs:misread]
.same:  xchg    al, ah
        pop     dx
        ret

; The first PSG's port puts the byte on the third's bus; the second's strobes it in, as a register number
; (42h) or as data (40h), when its bit 0 falls.
psg3:   push    ax
        mov     ah, al
        mov     al, PORT_B
        call    psg1
        mov     ah, 43h
        call    psg2
        mov     ah, 42h
        call    psg2
        pop     ax
        push    ax
        mov     al, PORT_B
        call    psg1
        mov     ah, 41h
        call    psg2
        mov     ah, 40h
        call    psg2
        pop     ax
        ret

; Writes AH to register AL of PSG BL.
psg_write:
        cmp     bl, 1
        jb      psg1
        je      psg2
        jmp     psg3

note_entry:
        mov     bl, [cs:note]
        xor     bh, bh
        imul    bx, 5
        lea     si, [score + bx]
        ret

note_on:
        call    note_entry
        mov     bl, [cs:si]
        mov     al, [cs:si + 1]
        add     al, al                  ; the channel's period registers
        mov     ah, [cs:si + 3]
        call    psg_write
        inc     al
        mov     ah, [cs:si + 4]
        call    psg_write
        mov     al, [cs:si + 1]
        add     al, 8                   ; its volume
        mov     ah, [cs:si + 2]
        call    psg_write
        ret

note_off:
        call    note_entry
        mov     bl, [cs:si]
        mov     al, [cs:si + 1]
        add     al, 8
        xor     ah, ah
        call    psg_write
        ret

on_board:
        pusha
        inc     word [cs:ticks]
        cmp     byte [cs:wait_ticks], 0
        je      .play
        dec     byte [cs:wait_ticks]
        jmp     .eoi
.play:
        SCORE_TICK NOTES, note_off
.eoi:   EOI_SLAVE
        popa
        iret

        QUERY_HANDLER "PL"
        cli
        mov     al, 30h                 ; mode 0 with no count: the counter stands
        out     TIMER_CONTROL, al
        call    note_off
        BOARD_GIVEN_BACK 13, 15h, old15
        ANSWER ticks, misread

resident_end:

install:
        cli
        ; Each PSG: its channels silent, only the tone of the channel that the score plays on it.
        mov     cx, 3
        xor     bl, bl
.psg:   mov     ax, 0008h
        call    psg_write
        mov     al, 9
        call    psg_write
        mov     al, 10
        call    psg_write
        inc     bl
        loop    .psg
        mov     bl, 0
        mov     ax, 0BE07h              ; tone A
        call    psg_write
        mov     bl, 1
        mov     ax, 0BB07h              ; tone C
        call    psg_write
        mov     bl, 2
        mov     ax, 0BD07h              ; tone B
        call    psg_write

        HOOK_VECTOR 15h, on_board, old15
        HOOK_VECTOR 61h, on_query, old61
        LET_IN_SLAVE 13, old_masks
        mov     ax, (BASS_DRUM << 8) | PORT_B
        mov     bl, 2
        call    psg_write
        mov     al, 36h                 ; both bytes, mode 3
        out     TIMER_CONTROL, al
        mov     al, TIMER_COUNT & 0FFh
        out     TIMER_DATA, al
        mov     al, TIMER_COUNT >> 8
        out     TIMER_DATA, al
        sti

        STAY_RESIDENT resident_text, resident_end

resident_text:  db      "PLAYING", 13, 10, "$"
