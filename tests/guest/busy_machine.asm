; Keeps as much of the machine busy as it can, for ever, and stirs everything that it reads, with the time
; of each interrupt, into a hash. The hash decides what it does next, so the least difference spreads.
; It serves every sound board blindly, and needs a writable 2HD disk in the first drive.
;
; results: +0 the hash, +2 rounds of the main loop, +4 disk commands that ended well,
;          +16 a word for each interrupt request: how often it came

%include "guest.inc"
%include "opn.inc"

hash            equ     results
rounds          equ     results + 2
transfers       equ     results + 4
interrupts      equ     results + 16

TIME_STAMP      equ     5Ch
FDC_STATUS      equ     90h
FDC_DATA        equ     92h
CODEC_INDEX     equ     0F44h
MIDI_DATA       equ     0E0D0h
MIDI_COMMAND    equ     0E0D2h

; Changes DX.
%macro OUTW 2
        mov     ax, %2
        mov     dx, %1
        out     dx, ax
%endmacro

%macro STIR_PORT 1
        mov     dx, %1
        call    stir_port
%endmacro

; A register of a chip whose data port is `step` behind its address port.
%macro REGISTER 3-4 2
        OUTB    %1, %2
        OUTB    %1 + %4, %3
%endmacro

%assign request 0
%rep 16
        SET_VECTOR 08h + request, request_ %+ request
%assign request request + 1
%endrep
        cld
        OUTB    02h, 00h                ; open every request
        OUTB    0Ah, 00h
        OUTB    77h, 36h                ; the timer, at about 600 Hz
        OUTB    71h, 0FFh
        OUTB    71h, 0Fh
        OUTB    77h, 0B6h               ; the RS-232C's clock
        OUTB    75h, 10h
        OUTB    75h, 00h
        OUTB    7FDDh, 00h              ; the mouse's interrupt
        OUTB    64h, 0                  ; the retrace's
        OUTB    94h, 10h                ; the floppy controller uses DMA
        OUTB    0F2h, 0                 ; open address line 20
        OUTB    43Fh, 42h               ; EPSON: the ROM banks can be switched
        OUTB    0C07h, 0A6h             ; and the second and its shadow are as new

        OUTB    68h, 0Fh                ; display, text, graphics, 16 colours, the EGC
        OUTB    62h, 0Dh
        OUTB    0A2h, 0Dh
        OUTB    6Ah, 01h
        OUTB    6Ah, 07h
        OUTB    6Ah, 05h
        OUTB    7Ch, 80h
        OUTW    4A4h, 286Ch             ; a raster operation of source, destination and pattern

        OUTB    0DEh, 36h               ; the AMD-98's timer
        OUTB    0DCh, 00h
        OUTB    0DCh, 30h
        OUTB    0A460h, 01h             ; the OPNA's extension
        REGISTER OPN, 24h, 40h
        REGISTER OPN, 26h, 0C0h
        REGISTER OPN + 4, 04h, 08h      ; ADPCM: a short sample
        REGISTER OPN + 4, 0Ah, 40h
        in      al, 8Eh
        cmp     al, 08h
        jne     .no_board14
        OUTB    18Eh, 36h               ; the PC-9801-14's timer has the ports of an OPNA's second bank
        OUTB    18Ch, 00h
        OUTB    18Ch, 08h
        mov     byte [has_board14], 1
.no_board14:
        OUTB    0A468h, 22h             ; the 86's PCM: interrupt at 128 bytes, then play
        OUTB    0A46Ah, 00h
        OUTB    0A468h, 0A2h
        REGISTER CODEC_INDEX, 10, 02h, 1
        call    serve_sound
        REGISTER CODEC_INDEX, 9, 05h, 1
        OUTB    MIDI_COMMAND, 0E7h      ; the MIDI interface's clock, to the host at every tick
        OUTB    MIDI_DATA, 04h
        OUTB    MIDI_COMMAND, 95h
        sti

main:   call    use_disk
        call    use_memory
        call    use_video
        call    use_sound
        STIR_PORT 71h
        STIR_PORT 73h
        STIR_PORT 75h
        STIR_PORT 0C03h
        OUTB    20h, 03h                ; the calendar's time, and its first bit
        OUTB    20h, 0Bh
        STIR_PORT 33h
        inc     word [rounds]
        test    byte [rounds], 3Fh
        jnz     main
        OUTB    0C07h, 2Ah              ; EPSON: commit the shadow
        jmp     main

stir_port:
        in      al, dx
stir:   rol     word [cs:hash], 3
        add     [cs:hash], ax
        ret

; Starts to read or write a sector and goes on, so that the transfer runs beside the other work.
use_disk:
        in      al, FDC_STATUS
        cmp     al, 0D0h
        je      .result
        cmp     al, 80h
        jne     .busy
        mov     bx, 4646h               ; the DMA mode and the command
        test    byte [hash], 1
        jz      .start
        mov     bx, 4A45h
.start: cli
        OUTB    19h, 0
        OUTB    17h, bh
        OUTB    09h, 0
        OUTB    09h, [hash]
        OUTB    23h, 3
        OUTB    0Bh, 0FFh
        OUTB    0Bh, 03h
        OUTB    15h, 2
        sti
        mov     [command], bl
        mov     al, [hash + 1]
        and     al, 7
        inc     ax
        mov     [command + 4], al
        mov     si, command
        mov     cx, 9
        mov     dx, FDC_DATA
        rep outsb
.busy:  ret
.result:
        in      al, FDC_DATA
        cmp     al, 1
        adc     word [transfers], 0
        mov     cx, 6
.next:  STIR_PORT FDC_DATA
        loop    .next
        ret

command:
        db      0, 0, 0, 0, 1, 3, 8, 35h, 0FFh

; Adds the hash to a word of the disk's buffer, of the memory above 1 MB, of extended memory through a
; window, of the RAM where a sound board has its ROM, and of the EPSON model's RAM at D0000h.
use_memory:
        OUTB    8E9h, 1
        mov     al, [hash]
        and     al, 30h
        or      al, 80h
        mov     dx, 8E1h
        out     dx, al
        mov     si, .segments
.next:  lodsw
        mov     es, ax
        mov     bx, [hash]
        and     bx, 06h
        mov     ax, [hash]
        add     ax, [es:bx + 10h]
        mov     [es:bx + 10h], ax
        call    stir
        cmp     si, .end
        jb      .next
        ret
.segments:
        dw      3040h, 0FFFFh, 0C000h, 0CEDFh, 0D000h
.end:

; A character, a line of a user glyph, a colour, a page, a figure, and a few words through the EGC's shifter.
use_video:
        mov     bx, [hash]
        and     bx, 0FEh
        push    0A000h
        pop     es
        mov     word [es:bx], 2156h
        mov     al, [hash + 1]
        mov     [es:bx + 2000h], al
        OUTB    0A1h, 21h
        OUTB    0A3h, 56h
        OUTB    0A5h, [hash]
        STIR_PORT 0A9h
        OUTB    0A9h, [hash + 1]
        OUTB    0A8h, [hash]
        OUTB    0ACh, [hash + 1]
        OUTB    0A6h, [hash]
        OUTB    0A2h, 4Ch
        OUTB    0A0h, 0Ah
        OUTB    0A0h, [hash]
        OUTB    0A2h, 6Ch
        STIR_PORT 0A0h
        STIR_PORT 60h
        test    byte [rounds], 3
        jnz     .copy
        mov     ax, [hash]
        and     ax, 0FFh
        OUTW    4ACh, ax
        OUTW    4AEh, 300
.copy:  OUTW    4A6h, [hash]
        OUTW    4A2h, 40FFh
        mov     di, [hash]
        and     di, 3FFEh
        mov     si, bx
        mov     cx, 5
        push    ds
        push    0A800h
        pop     ds
        push    ds
        pop     es
        rep movsw
        mov     ax, [si]
        pop     ds
        jmp     stir

use_sound:
        cli
        OUTB    0D8h, 1                 ; the AMD-98's selection stands for a whole round
        OUTB    0D9h, [hash]
        REGISTER OPN, 02h, [hash]
        STIR_PORT OPN + 2
        STIR_PORT OPN + 4
        test    al, 20h                 ; the ADPCM sample has ended
        jnz     .playing
        cmp     byte [has_board14], 0
        jne     .playing
        REGISTER OPN + 4, 00h, 80h
.playing:
        STIR_PORT 0A466h
        OUTB    0A46Ch, [hash]
        OUTB    MIDI_COMMAND, 0D0h      ; a controller
        OUTB    MIDI_DATA, 0B1h
        OUTB    MIDI_DATA, 07h
        mov     al, [hash]
        and     al, 7Fh
        out     dx, al
        STIR_PORT MIDI_COMMAND
        sti
        ret

has_board14:
        db      0

serve_sound:
        STIR_PORT OPN
        STIR_PORT 0DBh
        REGISTER OPN, 27h, 3Fh
        STIR_PORT 0A468h
        test    al, 10h
        jz      .codec
        OUTB    0A468h, 0B2h
        mov     cx, 200
.fill:  OUTB    0A46Ch, cl
        loop    .fill
        OUTB    0A468h, 0A2h
.codec: OUTB    19h, 0
        STIR_PORT 07h
        mov     ah, al
        in      al, dx
        test    ax, ax
        jnz     .done
        OUTB    15h, 5                  ; another block for the codec, on channel 1
        OUTB    17h, 49h
        OUTB    07h, 90h
        OUTB    07h, 00h
        OUTB    15h, 1
.done:  ret

%assign request 0
%rep 16
request_ %+ request:
        pusha
        mov     bx, request
        jmp     interrupt
%assign request request + 1
%endrep

interrupt:
        in      ax, TIME_STAMP
        call    stir
        shl     bx, 1
        inc     word [cs:interrupts + bx]
        cmp     bx, 2 * 12
        jne     .midi
        call    serve_sound
.midi:  cmp     bx, 2 * 6
        jne     .end
        STIR_PORT MIDI_DATA
.end:   OUTB    64h, 0
        OUTB    08h, 20h
        OUTB    00h, 20h
        popa
        iret
