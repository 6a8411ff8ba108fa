; Under DOS: each source of the 86 board with its ADPCM, and the beeper, in turn, in the foreground, each for
; TONE_VSYNCS vertical syncs with GAP_VSYNCS of silence after it: FM channel 1 (block 4, F-number 1038, its
; first operator alone), SSG tone A (period 284), the rhythm's bass drum, the ADPCM (a square wave of 40
; nibbles from its memory, some 2 s of it played once at delta-N 26062, for as long as it lasts), and the
; beeper at 1000 Hz. Then timer A of the OPNA, once. What the guest sees of them is printed as numbers: for
; the ADPCM, the syncs and then the polls of its status since the last sync until its end flag stood
; (END=syncs POLLS=polls), and whether the playing bit had fallen with it (PLAYING=0); for timer A the polls
; of the status until its flag stood.

%include "dos.inc"
%include "opn.inc"
%include "board86.inc"

        jmp     start

TONE_VSYNCS     equ     30
GAP_VSYNCS      equ     15
SAMPLE          equ     22000           ; ADPCM bytes: 44000 nibbles, some 2 s
ADPCM_PERIOD    equ     40
DELTA_N         equ     26062
TIMER_A_COUNT   equ     200h

end_syncs:      dw      0
end_polls:      dw      0
end_playing:    dw      0
timer_polls:    dw      0

        OPN_ROUTINES
        ADPCM_ROUTINE
        ADPCM_FROM_START_ROUTINE (SAMPLE / 4 - 1) & 0FFh, (SAMPLE / 4 - 1) >> 8

; Waits for the start of the next vertical sync. Changes AL and CX.
next_vsync:
        mov     cx, 1
        WAIT_VSYNCS_ROUTINE

tone:
        mov     cx, TONE_VSYNCS
        call    wait_vsyncs
        ret

gap:    mov     cx, GAP_VSYNCS
        call    wait_vsyncs
        ret

start:  mov     dx, BOARD_MODE          ; the OPNA's extension on
        mov     al, 1
        out     dx, al
        mov     ax, 3027h
        call    opn
        call    next_vsync

        ; FM channel 1: algorithm 7, the first operator alone, instant attack and release.
        mov     ax, 07B0h
        call    opn
        mov     ax, 0C0B4h
        call    opn
        FM_LONE_OPERATOR 08h, opn
        mov     cx, (4 << 11) | 1038
        FM_KEY_ON
        call    tone
        mov     ax, 0028h
        call    opn
        call    gap

        ; SSG tone A alone.
        mov     ax, 0BE07h
        call    opn
        mov     ax, 1C00h
        call    opn
        mov     ax, 0101h
        call    opn
        mov     ax, 0F08h
        call    opn
        call    tone
        mov     ax, 0008h
        call    opn
        call    gap

        ; The bass drum on both sides, at the full total level.
        mov     ax, 3F11h
        call    opn
        mov     ax, 0DF18h
        call    opn
        mov     ax, 0110h
        call    opn
        call    tone
        call    gap

        ; ADPCM: a square wave of nibbles Fh and 7 into its memory, then played once; its end flag let through,
        ; and cleared.
        ADPCM_SQUARE_READY SAMPLE, ADPCM_PERIOD, DELTA_N, 60h
        call    next_vsync
        mov     ax, 0A000h              ; play from memory, once
        call    adpcm
        ; Polls until the end flag stands, counting syncs as they start and polls since the last.
        mov     dx, OPN_EXT
        xor     bx, bx                  ; the vertical sync's bit as last seen
        xor     cx, cx
        xor     si, si
.poll:  in      al, 0A0h
        and     al, 20h
        cmp     al, bl
        mov     bl, al
        je      .same
        test    al, al
        jz      .same
        inc     si
        xor     cx, cx
.same:  inc     cx
        in      al, dx
        test    al, 04h
        jz      .poll
        mov     [end_syncs], si
        mov     [end_polls], cx
        and     ax, 20h
        mov     [end_playing], ax
        mov     ax, 0100h
        call    adpcm
        xor     ax, ax
        call    adpcm
        call    gap

        ; The beeper at 1000 Hz, from the clock that the BIOS work area names.
        mov     dx, 3FDFh
        mov     al, 76h
        out     dx, al
        mov     ax, 2458
        xor     bx, bx
        mov     es, bx
        test    byte [es:0501h], 80h
        jz      .count
        mov     ax, 1997
.count: mov     dx, 3FDBh
        out     dx, al
        mov     al, ah
        out     dx, al
        mov     al, 06h
        out     37h, al
        call    tone
        mov     al, 07h
        out     37h, al
        call    gap

        ; Timer A, once, from a vertical sync.
        call    next_vsync
        mov     ax, (TIMER_A_COUNT >> 2) << 8 | 24h
        call    opn
        mov     ax, (TIMER_A_COUNT & 3) << 8 | 25h
        call    opn
        mov     ax, 3527h               ; loaded, its flag on and reset
        call    opn
        mov     dx, OPN
        xor     cx, cx
.timer: inc     cx
        in      al, dx
        test    al, 01h
        jz      .timer
        mov     [timer_polls], cx
        mov     ax, 3027h
        call    opn

        PRINT_COUNT end_text, end_syncs
        PRINT_COUNT polls_text, end_polls
        PRINT_COUNT playing_text, end_playing
        PRINT_COUNT timer_text, timer_polls
        PRINT   crlf
        EXIT

        PRINT_NUMBER_ROUTINE

end_text:       db      "SOURCES DONE END=$"
polls_text:     db      " POLLS=$"
playing_text:   db      " PLAYING=$"
timer_text:     db      " TIMERA=$"
crlf:           db      13, 10, "$"
