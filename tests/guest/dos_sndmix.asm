; Under DOS: every source of the 86 board with ADPCM and the beeper at once, played in the foreground for
; STEPS steps of STEP_VSYNCS vertical syncs each. FM channel 1 and SSG channel A change their notes at each
; step, the rhythm's bass drum and hi-hat strike in turn, the beeper's tone goes on and off, the ADPCM
; repeats a square wave from its memory, and the 86 PCM plays a square wave of 100 frames a period at
; 11.025 kHz, fed by polling its interrupt flag (the request is masked). At the end everything is stopped and
; it says MIXED, and how many chunks it fed.

%include "dos.inc"
%include "opn.inc"
%include "board86.inc"

        jmp     start

RATE            equ     4               ; 11.025 kHz
LEVEL_CODE      equ     15              ; (15 + 1) x 128 = 2048 bytes
PREFILL         equ     1024
CHUNK           equ     512
PCM_PERIOD      equ     100
STEPS           equ     12
STEP_VSYNCS     equ     11
SAMPLE          equ     2000            ; ADPCM bytes
ADPCM_PERIOD    equ     40
DELTA_N         equ     26062

chunks:         dw      0
pcm_phase:      db      0
step:           db      0
vsyncs:         db      0

fm_notes:       dw      (4 << 11) | 1038, (4 << 11) | 654, (5 << 11) | 800, (3 << 11) | 1000
ssg_notes:      dw      284, 200, 500, 150
beep_counts:    dw      2458, 1229, 3000, 1800

        OPN_ROUTINES

        ADPCM_ROUTINE

; CX frames of the square wave into the FIFO. Changes AX, CX and DX.
feed:   mov     dx, PCM_FIFO
.frame: mov     al, 18h
        cmp     byte [pcm_phase], PCM_PERIOD / 2
        jb      .high
        mov     al, 0E8h
.high:  out     dx, al
        xor     al, al
        out     dx, al
        mov     al, 0E8h
        cmp     byte [pcm_phase], PCM_PERIOD / 2
        jb      .low
        mov     al, 18h
.low:   out     dx, al
        xor     al, al
        out     dx, al
        inc     byte [pcm_phase]
        cmp     byte [pcm_phase], PCM_PERIOD
        jb      .next
        mov     byte [pcm_phase], 0
.next:  loop    .frame
        ret

; Feeds a chunk when the FIFO has fallen below its level.
poll_pcm:
        mov     dx, PCM_CONTROL
        in      al, dx
        test    al, IRQ_FLAG
        jz      .done
        mov     al, PLAY | IRQ_ENABLE | RATE
        out     dx, al
        mov     al, PLAY | IRQ_ENABLE | IRQ_FLAG | RATE
        out     dx, al
        mov     cx, CHUNK
        call    feed
        inc     word [chunks]
.done:  ret

; The notes of step BL (0 to 3): FM, SSG, a drum, the beeper's count.
play_step:
        xor     bh, bh
        shl     bx, 1
        mov     ax, 0028h               ; FM key off
        call    opn
        mov     cx, [fm_notes + bx]
        FM_KEY_ON
        mov     cx, [ssg_notes + bx]
        mov     al, 0
        mov     ah, cl
        call    opn
        mov     al, 1
        mov     ah, ch
        call    opn
        mov     ax, 0101h               ; bass drum, or the hi-hat on odd steps
        test    bl, 2
        jz      .drum
        mov     ah, 08h
.drum:  mov     al, 10h
        call    opn
        mov     dx, 3FDFh
        mov     al, 76h
        out     dx, al
        mov     dx, 3FDBh
        mov     ax, [beep_counts + bx]
        out     dx, al
        mov     al, ah
        out     dx, al
        mov     al, 06h                 ; beeper on, off on odd steps
        test    bl, 2
        jz      .beep
        mov     al, 07h
.beep:  out     37h, al
        ret

; The ADPCM address registers: start 0, stop at the sample's end; AL is control 1.
        ADPCM_FROM_START_ROUTINE (SAMPLE / 4 - 1) & 0FFh, (SAMPLE / 4 - 1) >> 8

start:  mov     dx, BOARD_MODE          ; the OPNA's extension on
        mov     al, 1
        out     dx, al
        mov     ax, 3027h
        call    opn
        ; FM channel 1: algorithm 7, the first operator alone, instant attack and release.
        mov     ax, 07B0h
        call    opn
        mov     ax, 0C0B4h
        call    opn
        FM_LONE_OPERATOR 08h, opn
        mov     ax, 0BE07h              ; SSG tone A alone
        call    opn
        mov     ax, 0C08h
        call    opn
        mov     ax, 3F11h               ; rhythm: total level, both drums on both sides
        call    opn
        mov     ax, 0DF18h
        call    opn
        mov     ax, 0DF1Bh
        call    opn

        ; ADPCM: a square wave of nibbles Fh and 7 into its memory, then repeated.
        ADPCM_SQUARE_READY SAMPLE, ADPCM_PERIOD, DELTA_N, 60h
        mov     ax, 0B000h              ; play from memory, repeat
        call    adpcm

        ; The 86 PCM: 16-bit stereo at 11.025 kHz.
        mov     dx, PCM_CONTROL
        mov     al, RESET_FIFO | RATE
        out     dx, al
        mov     al, RATE
        out     dx, al
        mov     dx, PCM_FORMAT
        mov     al, 30h
        out     dx, al
        mov     dx, PCM_CONTROL
        mov     al, IRQ_ENABLE | RATE
        out     dx, al
        mov     dx, PCM_FORMAT
        mov     al, LEVEL_CODE
        out     dx, al
        mov     dx, PCM_STATUS
        mov     al, 0A0h
        out     dx, al
        mov     cx, PREFILL
        call    feed
        mov     dx, PCM_CONTROL
        mov     al, PLAY | IRQ_ENABLE | IRQ_FLAG | RATE
        out     dx, al

        xor     bl, bl
        call    play_step
.loop:  call    poll_pcm
        in      al, 0A0h                ; the start of a vertical sync
        test    al, 20h
        jz      .loop
.sync:  call    poll_pcm
        in      al, 0A0h
        test    al, 20h
        jnz     .sync
        inc     byte [vsyncs]
        cmp     byte [vsyncs], STEP_VSYNCS
        jb      .loop
        mov     byte [vsyncs], 0
        inc     byte [step]
        cmp     byte [step], STEPS
        jae     .stop
        mov     bl, [step]
        and     bl, 3
        call    play_step
        jmp     .loop

.stop:  mov     dx, PCM_CONTROL
        xor     al, al
        out     dx, al
        mov     ax, 0100h
        call    adpcm
        xor     ax, ax
        call    adpcm
        mov     ax, 0028h
        call    opn
        mov     ax, 0008h
        call    opn
        mov     ax, 0BF10h              ; every drum dumped
        call    opn
        mov     al, 07h
        out     37h, al
        PRINT_COUNT mixed_text, chunks
        PRINT   crlf
        EXIT

        PRINT_NUMBER_ROUTINE

mixed_text:     db      "MIXED CHUNKS=$"
crlf:           db      13, 10, "$"
