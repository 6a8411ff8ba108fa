; Under DOS: a resident rhythm driver on the OPNA of the PC-9801-86 or -118 at 188h, interrupt 12 (INT 14h).
; It turns the board's extension on through port A460h and ticks on timer A (count 468: 556 x 144 clocks of
; the chip's 7.9872 MHz, some 10 ms). The score is eight steps in a loop, each sounding for NOTE_TICKS ticks
; and followed by silence up to STEP_TICKS: the rhythm instruments one or two at a time, each with its pan
; and level and a total level of the step's own, and two FM channels of the second bank, 4 on the left and
; 6 on the right. At the end of each note every instrument is dumped and the FM keys are let go. On each tick
; the flag of timer A must stand in the status of both banks, and nothing else of the timers there.
; INT 61h AH=1 stops it, lets go of the vectors and the mask, and answers AX ticks, BX ticks on which the
; flags were wrong, CX its segment.

%include "dos.inc"
%include "opn.inc"
%include "board86.inc"

        jmp     install

TIMER_A         equ     468
NOTE_TICKS      equ     15
STEP_TICKS      equ     20
STEPS           equ     8

EXTENSION       equ     01h

RHYTHM          equ     0
FM              equ     1

old14:          dd      0
old61:          dd      0
old_masks:      db      0, 0
ticks:          dw      0
bad:            dw      0
phase:          db      0
note:           db      0

; Eight bytes a step. RHYTHM: two instrument registers (18h-1Dh) with their pan and level, the key mask of
; register 10h and the total level of register 11h. FM: the channel in the second bank (0-2), its pan, and
; the block and F-number as registers A4h and A0h.
score:          db      RHYTHM, 18h, 0DFh, 18h, 0DFh, 01h, 3Fh, 0    ; bass drum, both, 0 + 0
                db      RHYTHM, 19h, 9Bh, 19h, 9Bh, 02h, 3Fh, 0      ; snare, left, 4 + 0
                db      RHYTHM, 1Ah, 5Fh, 1Ah, 5Fh, 04h, 37h, 0      ; top cymbal, right, 0 + 8
                db      FM, 0, 80h
                dw      (4 << 11) | 1038
                db      0, 0, 0
                db      RHYTHM, 1Bh, 0D3h, 1Bh, 0D3h, 08h, 3Bh, 0    ; hi-hat, both, 12 + 4
                db      RHYTHM, 1Ch, 9Fh, 1Dh, 57h, 30h, 3Fh, 0      ; tom left 0, rim shot right 8
                db      FM, 2, 40h
                dw      (5 << 11) | 800
                db      0, 0, 0
                db      RHYTHM, 18h, 0D7h, 18h, 0D7h, 01h, 27h, 0    ; bass drum, both, 8 + 24

        OPN_ROUTINES

; AH to register AL of the second bank. Changes nothing.
opn_ext:
        push    dx
        mov     dx, OPN_EXT
        call    opn_at
        pop     dx
        ret

note_on:
        mov     bl, [cs:note]
        xor     bh, bh
        shl     bx, 3
        lea     si, [bx + score]
        cmp     byte [cs:si], FM
        je      .fm
        mov     al, [cs:si + 1]
        mov     ah, [cs:si + 2]
        call    opn
        mov     al, [cs:si + 3]
        mov     ah, [cs:si + 4]
        call    opn
        mov     al, 11h
        mov     ah, [cs:si + 6]
        call    opn
        mov     al, 10h
        mov     ah, [cs:si + 5]
        call    opn
        ret
.fm:    mov     cl, [cs:si + 1]
        mov     al, 0B4h
        add     al, cl
        mov     ah, [cs:si + 2]
        call    opn_ext
        mov     al, 0A4h
        add     al, cl
        mov     ah, [cs:si + 4]
        call    opn_ext
        mov     al, 0A0h
        add     al, cl
        mov     ah, [cs:si + 3]
        call    opn_ext
        mov     al, 28h
        mov     ah, 0F4h
        add     ah, cl
        call    opn
        ret

notes_off:
        mov     ax, 0BF10h              ; dump every instrument
        call    opn
        mov     ax, 0428h
        call    opn
        mov     ax, 0528h
        call    opn
        mov     ax, 0628h
        call    opn
        ret

on_board:
        pusha
        mov     dx, OPN
        in      al, dx
        mov     ah, al
        mov     dx, OPN_EXT
        in      al, dx
        and     ax, 0303h
        cmp     ax, 0101h
        je      .flags_right
        inc     word [cs:bad]
.flags_right:
        mov     ax, 1527h               ; clear A, keep it enabled and loaded
        call    opn
        inc     word [cs:ticks]
        SCORE_TICK STEPS, notes_off
        EOI_SLAVE
        popa
        iret

        QUERY_HANDLER "PL"
        cli
        mov     ax, 3027h               ; timers stopped, flags cleared
        call    opn
        call    notes_off
        BOARD_GIVEN_BACK 12, 14h, old14
        ANSWER ticks, bad

resident_end:

install:
        mov     dx, BOARD_MODE
        in      al, dx
        or      al, EXTENSION
        out     dx, al
        cli
        mov     ax, 3027h               ; stop whatever timers run
        call    opn
        ; FM channels 4-6: algorithm 7, the first operator alone, at full level, instant attack and release.
        xor     cx, cx
.channel:
        mov     al, 0B0h
        add     al, cl
        mov     ah, 07h
        call    opn_ext
        FM_LONE_OPERATOR 0, opn_ext, cl
        inc     cx
        cmp     cx, 3
        jb      .channel
        call    notes_off

        HOOK_VECTOR 14h, on_board, old14
        HOOK_VECTOR 61h, on_query, old61

        LET_IN_SLAVE 12, old_masks

        mov     ax, ((TIMER_A >> 2) << 8) | 24h
        call    opn
        mov     ax, ((TIMER_A & 3) << 8) | 25h
        call    opn
        mov     ax, 1527h               ; timer A: clear, enable, load
        call    opn
        sti

        STAY_RESIDENT resident_text, resident_end

resident_text:  db      "PLAYING", 13, 10, "$"
