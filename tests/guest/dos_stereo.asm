; Under DOS: each source of the 86 board with ADPCM, the beeper and the synthesizer behind the MPU-98II (in
; UART mode) alone, on one side, the other or both, one after another. Each sound lasts SOUND vertical syncs
; and is followed by GAP of silence, in the order of the table `sounds`:
;   FM channel 1 (one operator at full level, 439 Hz) panned left, right, centre, and to neither side with
;     SSG tone A (624 Hz, volume 15) sounding beside it; FM channel 4 (the same) left and right;
;   the rhythm's bass drum left, right, both;
;   the ADPCM's square wave from its memory left, right, both;
;   the 86 PCM at 11.025 kHz, a square wave of 100 frames a period at +-1800h: 16-bit stereo with the wave in
;     the left sample only, in the right sample only, 16-bit mono to the left and to the right, 8-bit stereo
;     with the wave in the left sample, and 8-bit mono to the right;
;   the beeper at counter 1's count 2458;
;   note 69 on MIDI channel 1 at its pan after reset, then after controller 10 = 0, 127, 32 and 96.
; At the end it says STEREO SOUNDS=<sounds played> BAD=<answers of the MPU-98II that were not its acknowledge>.

%include "dos.inc"
%include "opn.inc"
%include "mpu.inc"
%include "board86.inc"

        jmp     start

RATE            equ     4               ; 11.025 kHz
PCM_PERIOD      equ     100
PCM_FRAMES      equ     2800
SOUND           equ     16
GAP             equ     10
SAMPLE          equ     2000            ; ADPCM bytes
ADPCM_PERIOD    equ     40
DELTA_N         equ     26062
FM_NOTE         equ     (4 << 11) | 1038
SSG_PERIOD      equ     200
BEEP_COUNT      equ     2458
MIDI_NOTE       equ     69

sounds:         dw      fm_left, fm_right, fm_centre, fm_none, fm4_left, fm4_right
                dw      drum_left, drum_right, drum_centre
                dw      adpcm_left, adpcm_right, adpcm_centre
                dw      pcm16_left, pcm16_right, pcm16_mono_left, pcm16_mono_right, pcm8_left, pcm8_mono_right
                dw      beeper
                dw      midi_default, midi_left, midi_right, midi_32, midi_96
SOUND_COUNT     equ     ($ - sounds) / 2

played:         dw      0
bad:            dw      0
pcm_phase:      db      0
lanes:          db      0               ; samples in a frame
sample_bytes:   db      0
wave_lanes:     db      0               ; bit n: lane n carries the wave, the others silence

        OPN_ROUTINES
        ADPCM_ROUTINE
        MPU_ROUTINES
        MPU_POLLED_COMMAND

        WAIT_VSYNCS_ROUTINE

; ---- FM

fm_left:
        mov     ah, 80h
        jmp     fm_pan
fm_right:
        mov     ah, 40h
        jmp     fm_pan
fm_centre:
        mov     ah, 0C0h
        jmp     fm_pan
fm_none:
        mov     ax, (SSG_PERIOD & 0FFh) << 8 | 00h
        call    opn
        mov     ax, (SSG_PERIOD >> 8) << 8 | 01h
        call    opn
        mov     ax, 0F08h
        call    opn
        xor     ah, ah
fm_pan: mov     al, 0B4h
        call    opn
        mov     cx, FM_NOTE
        FM_KEY_ON
        ret

fm4_left:
        mov     ah, 80h
        jmp     fm4_pan
fm4_right:
        mov     ah, 40h
fm4_pan:
        mov     al, 0B4h
        call    adpcm
        mov     ax, (FM_NOTE >> 8) << 8 | 0A4h
        call    adpcm
        mov     ax, (FM_NOTE & 0FFh) << 8 | 0A0h
        call    adpcm
        mov     ax, 0F428h
        call    opn
        ret

; ---- Rhythm: the bass drum, its pan in AH.

drum_left:
        mov     ah, 80h
        jmp     drum
drum_right:
        mov     ah, 40h
        jmp     drum
drum_centre:
        mov     ah, 0C0h
drum:   or      ah, 1Fh
        mov     al, 18h
        call    opn
        mov     ax, 0110h
        call    opn
        ret

; ---- ADPCM: its pan in AH, the 8-bit organisation.

adpcm_left:
        mov     ah, 80h
        jmp     adpcm_pan
adpcm_right:
        mov     ah, 40h
        jmp     adpcm_pan
adpcm_centre:
        mov     ah, 0C0h
adpcm_pan:
        mov     al, 01h
        call    adpcm
        mov     ax, 0B000h              ; play from memory, repeat
        call    adpcm
        ret

        ADPCM_FROM_START_ROUTINE (SAMPLE / 4 - 1) & 0FFh, (SAMPLE / 4 - 1) >> 8

; ---- 86 PCM

; PCM_SOUND lanes, wave_lanes, format: an entry of `sounds` that plays the format (the FIFO's format
; register) through `pcm_go`, with the word `lanes` (its samples in a frame, then its bytes in a sample) and
; `wave_lanes` as given.
%macro PCM_SOUND 3
        mov     word [lanes], %1
        mov     byte [wave_lanes], %2
        mov     al, %3
        jmp     pcm_go
%endmacro

pcm16_left:
        PCM_SOUND 0202h, 1, 30h
pcm16_right:
        PCM_SOUND 0202h, 2, 30h
pcm16_mono_left:
        PCM_SOUND 0201h, 1, 20h
pcm16_mono_right:
        PCM_SOUND 0201h, 1, 10h
pcm8_left:
        PCM_SOUND 0102h, 1, 70h
pcm8_mono_right:
        PCM_SOUND 0101h, 1, 50h
; The format in AL: the FIFO emptied, filled with PCM_FRAMES frames, and played.
pcm_go: mov     dx, PCM_CONTROL
        push    ax
        mov     al, RESET_FIFO | RATE
        out     dx, al
        mov     al, RATE
        out     dx, al
        pop     ax
        mov     dx, PCM_FORMAT
        out     dx, al
        mov     byte [pcm_phase], 0
        mov     cx, PCM_FRAMES
        mov     dx, PCM_FIFO
.frame: mov     ah, 18h
        cmp     byte [pcm_phase], PCM_PERIOD / 2
        jb      .high
        mov     ah, 0E8h
.high:  mov     bl, [wave_lanes]
        mov     bh, [lanes]
.lane:  mov     al, ah
        test    bl, 1
        jnz     .wave
        xor     al, al
.wave:  out     dx, al
        cmp     byte [sample_bytes], 2
        jne     .byte
        xor     al, al
        out     dx, al
.byte:  shr     bl, 1
        dec     bh
        jnz     .lane
        inc     byte [pcm_phase]
        cmp     byte [pcm_phase], PCM_PERIOD
        jb      .next
        mov     byte [pcm_phase], 0
.next:  loop    .frame
        mov     dx, PCM_CONTROL
        mov     al, PLAY | RATE
        out     dx, al
        ret

; ---- Beeper

beeper: mov     dx, 3FDFh
        mov     al, 76h
        out     dx, al
        mov     dx, 3FDBh
        mov     ax, BEEP_COUNT
        out     dx, al
        mov     al, ah
        out     dx, al
        mov     al, 06h
        out     37h, al
        ret

; ---- Synthesizer: controller 10 = AH, then the note.

midi_left:
        xor     ah, ah
        jmp     midi_pan
midi_right:
        mov     ah, 127
        jmp     midi_pan
midi_32:
        mov     ah, 32
        jmp     midi_pan
midi_96:
        mov     ah, 96
midi_pan:
        mov     al, 0B0h
        call    put
        mov     al, 10
        call    put
        mov     al, ah
        call    put
midi_default:
        mov     al, 90h
        call    put
        mov     al, MIDI_NOTE
        call    put
        mov     al, 127
        call    put
        ret

; ---- Everything stopped.

silence:
        mov     ax, 0028h
        call    opn
        mov     ax, 0428h
        call    opn
        mov     ax, 0008h
        call    opn
        mov     ax, 0BF10h
        call    opn
        mov     ax, 0100h
        call    adpcm
        xor     ax, ax
        call    adpcm
        mov     dx, PCM_CONTROL
        mov     al, RATE
        out     dx, al
        mov     al, 07h
        out     37h, al
        mov     al, 80h
        call    put
        mov     al, MIDI_NOTE
        call    put
        xor     al, al
        call    put
        ret

start:  mov     dx, BOARD_MODE          ; the OPNA's extension on
        mov     al, 1
        out     dx, al
        ; FM channel 1: algorithm 7, the first operator alone at full level.
        mov     ax, 07B0h
        call    opn
        FM_LONE_OPERATOR 00h, opn
        mov     ax, 07B0h               ; and channel 4 so
        call    adpcm
        FM_LONE_OPERATOR 00h, adpcm
        mov     ax, 0BE07h              ; SSG tone A alone
        call    opn
        mov     ax, 3F11h               ; the rhythm's total level
        call    opn

        ; ADPCM: a square wave of nibbles Fh and 7 into its memory.
        ADPCM_SQUARE_READY SAMPLE, ADPCM_PERIOD, DELTA_N, 0FFh

        mov     dx, PCM_VOLUME          ; the 86 PCM at its loudest
        mov     al, 0A0h
        out     dx, al

        mov     al, 3Fh                 ; the MPU-98II in UART mode
        call    command

        xor     si, si
.sound: push    si
        shl     si, 1
        call    [sounds + si]
        mov     cx, SOUND
        call    wait_vsyncs
        call    silence
        mov     cx, GAP
        call    wait_vsyncs
        pop     si
        inc     word [played]
        inc     si
        cmp     si, SOUND_COUNT
        jb      .sound

        mov     al, 0FFh                ; back to intelligent mode
        call    command
        PRINT_COUNT sounds_text, played
        PRINT_COUNT bad_text, bad
        PRINT   crlf
        EXIT

        PRINT_NUMBER_ROUTINE

sounds_text:    db      "STEREO SOUNDS=$"
bad_text:       db      " BAD=$"
crlf:           db      13, 10, "$"
