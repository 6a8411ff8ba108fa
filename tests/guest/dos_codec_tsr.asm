; Under DOS: a resident player on the 118 board's codec (F40h, interrupt 12 = INT 14h, DMA channel 1), as a
; game plays its sound: one buffer of BUFFER bytes that the DMA channel reads round and round
; (auto-initialised), and the codec's block count set to half of it, so that it interrupts whenever a half has
; been played; the handler refills that half with the next frames. The wave is a square wave of 100 frames a
; period on the left and of 147 on the right, at +-2000h, in the format that the digit on the command line
; names: 0 (or none) 16-bit big-endian stereo at 44100 Hz, 1 8-bit unsigned stereo at 22050 Hz.
; At each interrupt it reads the channel's count: the channel must be in the other half by then, and not
; more than a few hundred bytes into it. INT 61h AH=1 feeds silence into the next two halves, waits for them
; to be played, stops the codec and the channel, lets go of the vectors and the mask, and answers AX halves
; of wave fed after the first two, BX interrupts without the codec's flag, DX interrupts at which the channel
; was not in the other half, SI the farthest that it had read into that half, CX its segment.

%include "dos.inc"
%include "codec.inc"

        jmp     install

FM              equ     188h
DMA_COUNT       equ     07h             ; channel 1
DMA_MASK        equ     15h
DMA_FLIP_FLOP   equ     19h
DMA_READ_LOOP   equ     58h             ; single, auto-initialised, memory to device
BUFFER          equ     8192
HALF            equ     BUFFER / 2
LEFT_PERIOD     equ     100
RIGHT_PERIOD    equ     147

old14:          dd      0
old61:          dd      0
old_masks:      db      0, 0
wide:           db      1               ; 16-bit samples
frame_bytes:    db      4
format:         db      0DBh
stopping:       db      0
silent:         db      0
half:           db      0               ; the half that ends next
chunks:         dw      0
foreign:        dw      0
late:           dw      0
lead:           dw      0
buffer:         dw      0               ; offset in this segment
left_phase:     db      0
right_phase:    db      0

; One channel's next samples of the wave, every frame_bytes bytes from ES:DI on, for HALF bytes: in runs of
; one value, as the channel's phase (the byte at CS:BX) goes round its period (DL frames, the first DH of them
; high). Changes AX, CX, DX, SI and DI.
fill_channel:
        mov     si, HALF
.run:   mov     al, [cs:bx]
        mov     ah, dh                  ; frames to the next edge
        mov     cl, 0                   ; 0 high, 1 low
        cmp     al, dh
        jb      .high
        mov     ah, dl
        inc     cl
.high:  sub     ah, al
        mov     ch, ah                  ; the run, in frames
        mov     al, [cs:frame_bytes]
        mul     ch                      ; its bytes
        cmp     ax, si
        jbe     .whole
        mov     ax, si
        div     byte [cs:frame_bytes]
        mov     ch, al
        mov     ax, si
.whole: sub     si, ax
        add     [cs:bx], ch
        mov     al, [cs:bx]
        cmp     al, dl
        jb      .kept
        mov     byte [cs:bx], 0
.kept:  push    bx
        mov     bl, cl
        xor     bh, bh
        add     bx, bx
        cmp     byte [cs:wide], 0
        je      .narrow
        mov     ax, [cs:wide_values + bx]
        mov     cl, ch
        xor     ch, ch
.wide:  stosw
        add     di, 2
        loop    .wide
        jmp     .done
.narrow:
        mov     ax, [cs:narrow_values + bx]
        mov     cl, ch
        xor     ch, ch
.byte:  stosb
        inc     di
        loop    .byte
.done:  pop     bx
        test    si, si
        jnz     .run
        ret

wide_values:    db      20h, 0, 0E0h, 0 ; +2000h and -2000h, big-endian
narrow_values:  db      0A0h, 0, 60h, 0

; The next frames of the wave into the HALF bytes at ES:DI. Changes AX, BX, CX, DX, SI and DI.
feed:   push    di
        mov     bx, left_phase
        mov     dx, (LEFT_PERIOD / 2) << 8 | LEFT_PERIOD
        call    fill_channel
        pop     di
        push    di
        mov     al, [cs:frame_bytes]
        shr     al, 1
        cbw
        add     di, ax
        mov     bx, right_phase
        mov     dx, ((RIGHT_PERIOD + 1) / 2) << 8 | RIGHT_PERIOD
        call    fill_channel
        pop     di
        add     di, HALF
        ret

; Silence into the HALF bytes at ES:DI. Changes AX, CX and DI.
hush:   mov     al, 80h
        cmp     byte [cs:wide], 0
        je      .fill
        xor     al, al
.fill:  mov     cx, HALF
        rep     stosb
        ret

        CODEC_REGISTER_ROUTINE

on_codec:
        pusha
        push    es
        mov     dx, CODEC_STATUS
        in      al, dx
        test    al, 01h
        jnz     .ours
        inc     word [cs:foreign]
        jmp     .eoi
.ours:  out     dx, al                  ; taken back
        out     DMA_FLIP_FLOP, al
        in      al, DMA_COUNT
        mov     bl, al
        in      al, DMA_COUNT
        mov     bh, al
        mov     ax, BUFFER - 1
        sub     ax, bx                  ; bytes read in this pass
        mov     di, [cs:buffer]
        cmp     byte [cs:half], 0
        je      .first
        add     di, HALF
        cmp     ax, HALF                ; the second half is played: the channel should be in the first
        jb      .inside
        inc     word [cs:late]
        jmp     .refill
.first: sub     ax, HALF
        jae     .inside
        inc     word [cs:late]
        jmp     .refill
.inside:
        cmp     ax, [cs:lead]
        jb      .refill
        mov     [cs:lead], ax
.refill:
        push    cs
        pop     es
        cmp     byte [cs:stopping], 0
        jne     .silence
        call    feed
        inc     word [cs:chunks]
        jmp     .turn
.silence:
        call    hush
        inc     byte [cs:silent]
.turn:  xor     byte [cs:half], 1
.eoi:   EOI_SLAVE
        pop     es
        popa
        iret

        QUERY_HANDLER "CS"
        mov     byte [cs:stopping], 1
        sti
        mov     cx, 0
.drain: cmp     byte [cs:silent], 2     ; a second or so at most
        jae     .played
        push    cx
        mov     cx, 20
.wait:  loop    .wait
        pop     cx
        loop    .drain
.played:
        cli
        mov     ax, 0904h               ; playback off
        call    set_register
        mov     ax, 0A00h               ; no interrupt
        call    set_register
        mov     al, 05h                 ; channel 1 masked
        out     DMA_MASK, al
        BOARD_GIVEN_BACK 12, 14h, old14
        ANSWER chunks, foreign, late, lead

install:
        cmp     byte [80h], 2
        jb      .chosen
        cmp     byte [82h], '1'
        jne     .chosen
        mov     byte [wide], 0
        mov     byte [frame_bytes], 2
        mov     byte [format], 17h      ; 8-bit unsigned stereo, 22050 Hz
.chosen:
        DMA_BUFFER buffer_area, BUFFER
        mov     [buffer], bx
        mov     [physical], ax
        mov     [physical + 2], dx
        push    cs
        pop     es
        mov     di, bx
        call    feed
        call    feed

        cli
        mov     dx, FM                  ; the FM timers that the firmware left running, and their request,
        mov     al, 27h                 ; stopped: they share the interrupt
        out     dx, al
        add     dx, 2
        mov     al, 30h
        out     dx, al
        mov     dx, CODEC_CONFIG
        mov     al, 22h                 ; interrupt 12, DMA channel 1
        out     dx, al
        mov     ax, [physical]
        mov     dl, [physical + 2]
        DMA_CHANNEL 1, DMA_READ_LOOP, BUFFER

        mov     ah, MODE_CHANGE | 08h
        mov     al, [format]
        call    set_register
        mov     ah, MODE_CHANGE | 09h
        mov     al, 04h
        call    set_register
        mov     bx, HALF / 4 - 1        ; frames of a half, less one
        cmp     byte [wide], 0
        jne     .count
        mov     bx, HALF / 2 - 1
.count: mov     ah, 0Fh
        mov     al, bl
        call    set_register
        mov     ah, 0Eh
        mov     al, bh
        call    set_register
        mov     ax, 0A02h               ; interrupt enabled
        call    set_register

        HOOK_VECTOR 14h, on_codec, old14
        HOOK_VECTOR 61h, on_query, old61
        LET_IN_SLAVE 12, old_masks

        mov     ax, 0905h               ; play
        call    set_register
        sti

        STAY_RESIDENT resident_text, resident_end

resident_text:  db      "PLAYING", 13, 10, "$"
physical:       dd      0

                align   16
buffer_area:
resident_end    equ     buffer_area + 2 * BUFFER
