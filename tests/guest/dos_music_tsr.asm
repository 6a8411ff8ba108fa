; Under DOS: a resident music driver on the OPN of the sound board at 188h, interrupt 12 (INT 14h). Timer B
; (count 221: 35 x 288 us) is its tick. The score is eight notes in a loop, FM channel 1 and SSG channel A in
; turn; each sounds for 24 ticks and is followed by 6 ticks of silence. INT 61h AH=1 stops it, lets go of
; the vectors and the mask, and answers AX ticks, BX ticks on which the flag was missing, CX its segment.

%include "dos.inc"
%include "opn.inc"

        jmp     install

TIMER_B         equ     221
NOTE_TICKS      equ     24
STEP_TICKS      equ     30

old14:          dd      0
old61:          dd      0
old_masks:      db      0, 0
ticks:          dw      0
no_flag:        dw      0
phase:          db      0
note:           db      0

; Kind (0 FM, 1 SSG), then the FM's block and F-number as registers A4h and A0h, or the SSG's period.
score:          db      0
                dw      (4 << 11) | 1038
                db      1
                dw      284
                db      0
                dw      (4 << 11) | 654
                db      1
                dw      200
                db      0
                dw      (5 << 11) | 800
                db      1
                dw      500
                db      0
                dw      (3 << 11) | 1000
                db      1
                dw      150

        OPN_ROUTINES

note_on:
        mov     bl, [cs:note]
        xor     bh, bh
        imul    bx, 3
        mov     cx, [cs:score + bx + 1]
        cmp     byte [cs:score + bx], 0
        jne     .ssg
        FM_KEY_ON
        ret
.ssg:   mov     al, 0
        mov     ah, cl
        call    opn
        mov     al, 1
        mov     ah, ch
        call    opn
        mov     ax, 0F08h
        call    opn
        ret

notes_off:
        mov     ax, 0028h
        call    opn
        mov     ax, 0008h
        call    opn
        ret

on_board:
        pusha
        mov     dx, OPN
        in      al, dx
        test    al, 02h
        jnz     .tick
        inc     word [cs:no_flag]
        jmp     .eoi
.tick:  mov     ax, 2A27h               ; clear B, keep it enabled and loaded
        call    opn
        inc     word [cs:ticks]
        SCORE_TICK 8, notes_off
.eoi:   EOI_SLAVE
        popa
        iret

        QUERY_HANDLER "MU"
        cli
        mov     ax, 3027h               ; timers stopped, flags cleared
        call    opn
        call    notes_off
        BOARD_GIVEN_BACK 12, 14h, old14
        ANSWER ticks, no_flag

resident_end:

install:
        cli
        mov     ax, 3027h               ; stop whatever timers run
        call    opn
        ; FM channel 1: algorithm 7, the first operator alone, at full level, instant attack and release.
        mov     ax, 07B0h
        call    opn
        FM_LONE_OPERATOR 0, opn
        ; SSG: tone A alone, silent for now.
        mov     ax, 0BE07h
        call    opn
        call    notes_off

        HOOK_VECTOR 14h, on_board, old14
        HOOK_VECTOR 61h, on_query, old61

        LET_IN_SLAVE 12, old_masks

        mov     ax, (TIMER_B << 8) | 26h
        call    opn
        mov     ax, 2A27h               ; timer B: clear, enable, load
        call    opn
        sti

        STAY_RESIDENT resident_text, resident_end

resident_text:  db      "PLAYING", 13, 10, "$"
