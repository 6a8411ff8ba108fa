; Under DOS: the 118 board's codec (F40h, DMA channel 1) in each format that it plays, at 11025 Hz, one after
; another, each for SOUND vertical syncs and followed by GAP of silence: a square wave of 100 frames a period
; at +-2000h, fed by one single-mode DMA transfer of FRAMES frames, in the order of the table `formats`:
; 16-bit big-endian stereo with the wave in the left sample, then in the right; 16-bit little-endian stereo
; left, right; 8-bit unsigned stereo left, right; then 8-bit unsigned, 16-bit little-endian and 16-bit
; big-endian mono. At the end it says CODEC FORMATS=<formats played>.

%include "dos.inc"
%include "codec.inc"

        jmp     start

DMA_MASK        equ     15h
DMA_READ_ONCE   equ     48h             ; single, memory to device
RATE_11025      equ     03h             ; the second crystal over 24
PERIOD          equ     100
FRAMES          equ     2700
BUFFER          equ     FRAMES * 4
SOUND           equ     16
GAP             equ     10

; Each format: I8 (less the rate), samples a frame, bytes a sample, the samples that carry the wave (bit n
; for sample n), and the bytes of +2000h, of -2000h and of silence.
FORMAT_SIZE     equ     10
formats:        db      0D0h, 2, 2, 1, 20h, 00h, 0E0h, 00h, 00h, 00h
                db      0D0h, 2, 2, 2, 20h, 00h, 0E0h, 00h, 00h, 00h
                db      50h, 2, 2, 1, 00h, 20h, 00h, 0E0h, 00h, 00h
                db      50h, 2, 2, 2, 00h, 20h, 00h, 0E0h, 00h, 00h
                db      10h, 2, 1, 1, 0A0h, 0, 60h, 0, 80h, 0
                db      10h, 2, 1, 2, 0A0h, 0, 60h, 0, 80h, 0
                db      00h, 1, 1, 1, 0A0h, 0, 60h, 0, 80h, 0
                db      40h, 1, 2, 1, 00h, 20h, 00h, 0E0h, 00h, 00h
                db      0C0h, 1, 2, 1, 20h, 00h, 0E0h, 00h, 00h, 00h
FORMAT_COUNT    equ     ($ - formats) / FORMAT_SIZE

played:         dw      0
buffer:         dw      0               ; offset in this segment
physical:       dd      0
bytes:          dw      0               ; of the transfer
phase:          db      0

        CODEC_REGISTER_ROUTINE

        WAIT_VSYNCS_ROUTINE

; The FRAMES frames of the format at SI into the buffer; their bytes into `bytes`. Changes AX, BX, CX, DX
; and DI.
fill:   push    cs
        pop     es
        mov     di, [buffer]
        mov     byte [phase], 0
        mov     cx, FRAMES
.frame: lea     bx, [si + 4]            ; +2000h
        cmp     byte [phase], PERIOD / 2
        jb      .high
        add     bx, 2                   ; -2000h
.high:  mov     dl, [si + 3]
        mov     dh, [si + 1]
.sample:
        push    bx
        test    dl, 1
        jnz     .wave
        lea     bx, [si + 8]
.wave:  mov     al, [bx]
        stosb
        cmp     byte [si + 2], 2
        jne     .one
        mov     al, [bx + 1]
        stosb
.one:   pop     bx
        shr     dl, 1
        dec     dh
        jnz     .sample
        inc     byte [phase]
        cmp     byte [phase], PERIOD
        jb      .next
        mov     byte [phase], 0
.next:  loop    .frame
        sub     di, [buffer]
        mov     [bytes], di
        ret

; The format at SI played from the buffer through one transfer.
play:   call    fill
        mov     ax, [physical]
        mov     dl, [physical + 2]
        DMA_CHANNEL 1, DMA_READ_ONCE, [bytes]
        mov     ah, MODE_CHANGE | 08h
        mov     al, [si]
        or      al, RATE_11025
        call    set_register
        mov     ax, 0905h               ; play
        call    set_register
        ret

start:  DMA_BUFFER buffer_area, BUFFER
        mov     [buffer], bx
        mov     [physical], ax
        mov     [physical + 2], dx

        mov     dx, CODEC_CONFIG
        mov     al, 22h                 ; interrupt 12, DMA channel 1
        out     dx, al
        mov     ax, 0A00h               ; no interrupt
        call    set_register

        mov     si, formats
.format:
        call    play
        mov     cx, SOUND
        call    wait_vsyncs
        mov     ax, 0904h               ; playback off
        call    set_register
        mov     al, 05h
        out     DMA_MASK, al
        mov     cx, GAP
        call    wait_vsyncs
        inc     word [played]
        add     si, FORMAT_SIZE
        cmp     si, formats + FORMAT_COUNT * FORMAT_SIZE
        jb      .format

        PRINT_COUNT formats_text, played
        PRINT   crlf
        EXIT

        PRINT_NUMBER_ROUTINE

formats_text:   db      "CODEC FORMATS=$"
crlf:           db      13, 10, "$"

                align   16
buffer_area:
