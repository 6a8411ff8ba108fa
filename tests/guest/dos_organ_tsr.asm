; Under DOS: a resident player on the PC-9801-14's tone generator, ticking on the board's own timer (counter
; at 18Ch, mode 2, count 2496: 10 ms of its 1.9968 MHz clock over 8) on interrupt 12 (INT 14h). The score is
; eight notes in a loop, on channel 0 (both sides) and channel 5 (the right) in turn; each sounds for 24 ticks
; and is followed by 6 ticks of silence. Each note loads all eight tone registers through the strobe at 8Ch,
; as the board's drivers do. With the argument 1 it also gives the timer its count again at the end of every
; tick, as drivers do that reload their timer in each interrupt. On every tick the handler latches and reads the timer's count, which must have
; just been reloaded. INT 61h AH=1 stops it, lets go of the vectors and the mask, and answers AX ticks, BX
; counts that were not just below 2496, CX its segment.

%include "dos.inc"

        jmp     install

TIMER_COUNT     equ     2496
NOTE_TICKS      equ     24
STEP_TICKS      equ     30
SILENT_KEY      equ     80h             ; tone 0 of the first octave: no pitch

STROBE          equ     8Ch
ENABLE          equ     188h
TIMER_DATA      equ     18Ch
TIMER_CONTROL   equ     18Eh

old14:          dd      0
old61:          dd      0
old_masks:      db      0, 0
ticks:          dw      0
bad_counts:     dw      0
phase:          db      0
note:           db      0
reload:         db      0

; The channel, then its key: bit 7 set, octave in bits 4-5 and the note from 1 for A in bits 0-3.
score:          db      0, 81h          ; A4
                db      5, 95h          ; C#6
                db      0, 0A3h         ; B6
                db      5, 8Ch          ; G#5
                db      0, 87h          ; D#5
                db      5, 9Ah          ; F#6
                db      0, 0B1h         ; A7
                db      5, 0A9h         ; F7

; Loads the eight tone registers: BL's key into channel BH, the silent key into the others.
load_keys:
        mov     dx, STROBE
        xor     al, al
        out     dx, al
        mov     al, 80h                 ; a rise of bit 7 starts at channel 0
        out     dx, al
        xor     cx, cx
.channel:
        mov     al, SILENT_KEY
        cmp     cl, bh
        jne     .key
        mov     al, bl
.key:   out     dx, al
        mov     al, 0C0h                ; a fall of bit 6 moves on to the next channel
        out     dx, al
        mov     al, 80h
        out     dx, al
        inc     cx
        cmp     cx, 8
        jb      .channel
        ret

note_on:
        mov     bl, [cs:note]
        xor     bh, bh
        add     bx, bx
        mov     ax, [cs:score + bx]
        mov     bh, al
        mov     bl, ah
        push    bx
        call    load_keys
        pop     bx
        mov     cl, bh
        mov     al, 1
        shl     al, cl
        mov     dx, ENABLE
        out     dx, al
        ret

; The count, both bytes. Given again while the counter runs in mode 2, it is loaded at the next reload.
write_count:
        mov     dx, TIMER_DATA
        mov     al, TIMER_COUNT & 0FFh
        out     dx, al
        mov     al, TIMER_COUNT >> 8
        out     dx, al
        ret

notes_off:
        mov     dx, ENABLE
        xor     al, al
        out     dx, al
        ret

on_board:
        pusha
        mov     dx, TIMER_CONTROL
        xor     al, al                  ; latch the count
        out     dx, al
        mov     dx, TIMER_DATA
        in      al, dx
        mov     ah, al
        in      al, dx
        xchg    al, ah
        cmp     ax, TIMER_COUNT
        ja      .bad
        cmp     ax, TIMER_COUNT - 250   ; some 1 ms after the reload at most
        jae     .counted
.bad:   inc     word [cs:bad_counts]
.counted:
        inc     word [cs:ticks]
        SCORE_TICK 8, notes_off
        cmp     byte [cs:reload], 0
        je      .eoi
        call    write_count
.eoi:   EOI_SLAVE
        popa
        iret

        QUERY_HANDLER "PL"
        cli
        mov     dx, TIMER_CONTROL
        mov     al, 30h                 ; mode 0 with no count: the counter stands
        out     dx, al
        call    notes_off
        BOARD_GIVEN_BACK 12, 14h, old14
        ANSWER ticks, bad_counts

resident_end:

install:
        cmp     byte [80h], 0           ; PLAYER 1: the count again on every tick
        je      .once
        cmp     byte [82h], '1'
        jne     .once
        mov     byte [reload], 1
.once:  cli
        call    notes_off
        HOOK_VECTOR 14h, on_board, old14
        HOOK_VECTOR 61h, on_query, old61
        LET_IN_SLAVE 12, old_masks
        mov     dx, TIMER_CONTROL
        mov     al, 34h                 ; both bytes, mode 2
        out     dx, al
        call    write_count
        sti

        STAY_RESIDENT resident_text, resident_end

resident_text:  db      "PLAYING", 13, 10, "$"
