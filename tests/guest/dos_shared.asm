; Under DOS: the 118 board's two sources of interrupt 12 (INT 14h), its OPNA's timers at 188h and its codec at
; F40h, on the one request line of the board, as a driver that serves both from one handler sees them. With
; the interrupts off, one source asks first and the other asks while that request waits; then the first is
; taken back at its own device (the codec's status written, or timer A's flag cleared and the timer stopped
; while timer B goes on running), so that the second still stands. Once the interrupts are on again, the request of the second must
; come: the handler counts the requests, and takes back whichever source stands.
; With no argument the codec asks first, with T the timer does; with B both ask and neither is taken back.
; Prints "REQUESTS=1", the sources that the handler found standing ("CODEC=0 TIMER=1"), and whether the codec's
; status showed the end of its block ("ASKED=1").

%include "dos.inc"
%include "opn.inc"

        jmp     start

INDEX           equ     0F44h
DATA            equ     0F45h
STATUS          equ     0F46h
SAMPLE          equ     0F47h
TIMER_CONTROL   equ     27h
TIMER_A_RUN     equ     15h             ; loaded, its flag enabled and cleared
TIMER_A_BACK    equ     16h             ; A stopped, its flag cleared; B loaded, its flag not enabled
TIMER_STOP      equ     30h

old14           dd      0
masks           dw      0
requests        dw      0
codec_seen      dw      0
timer_seen      dw      0
asked           db      0

on_request:
        push    ax
        push    dx
        inc     word [cs:requests]
        mov     dx, STATUS
        in      al, dx
        test    al, 01h
        jz      .no_codec
        inc     word [cs:codec_seen]
        out     dx, al
.no_codec:
        mov     dx, OPN
        in      al, dx
        test    al, 03h
        jz      .no_timer
        inc     word [cs:timer_seen]
        mov     ax, (TIMER_STOP << 8) | TIMER_CONTROL
        call    opn
.no_timer:
        EOI_SLAVE
        pop     dx
        pop     ax
        iret

; Writes AH to the codec's indexed register AL. Changes DX.
codec_reg:
        mov     dx, INDEX
        out     dx, al
        mov     dx, DATA
        xchg    al, ah
        out     dx, al
        xchg    al, ah
        ret

; The codec plays a block of one frame, by programmed I/O, with its interrupt enabled; once its status shows
; the block's end, it stops playing. Changes AX, CX and DX.
codec_asks:
        mov     ax, 0008h               ; 8-bit unsigned mono at 8000 Hz
        call    codec_reg
        mov     ax, 000Fh               ; a block of one frame
        call    codec_reg
        mov     ax, 000Eh
        call    codec_reg
        mov     ax, 020Ah               ; its interrupt enabled
        call    codec_reg
        mov     ax, 4109h               ; programmed I/O, playing
        call    codec_reg
        mov     dx, SAMPLE
        mov     al, 80h
        out     dx, al
        mov     dx, STATUS
        mov     cx, 60000
.wait:  in      al, dx
        test    al, 01h
        jnz     .done
        loop    .wait
.done:  and     al, 01h               ; the status's other bits ask for bytes
        mov     [asked], al
        mov     ax, 0009h
        jmp     codec_reg

; Timer A at its shortest; returns once its flag stands. Changes AX, CX and DX.
timer_asks:
        mov     ax, 0FF24h
        call    opn
        mov     ax, 0325h
        call    opn
        mov     ax, (TIMER_A_RUN << 8) | TIMER_CONTROL
        call    opn
        mov     dx, OPN
        mov     cx, 60000
.wait:  in      al, dx
        test    al, 01h
        jnz     .done
        loop    .wait
.done:  ret

start:
        cli
        ; the BIOS leaves both timers running with their flags enabled
        mov     ax, (TIMER_STOP << 8) | TIMER_CONTROL
        call    opn
        HOOK_VECTOR 14h, on_request, old14
        LET_IN_SLAVE 12, masks
        cmp     byte [80h], 0
        je      .codec_first
        cmp     byte [82h], 'T'
        je      .timer_first
        call    codec_asks              ; both, neither taken back
        call    timer_asks
        jmp     .let_in
.codec_first:
        call    codec_asks
        call    timer_asks
        mov     dx, STATUS              ; the codec's request taken back
        out     dx, al
        jmp     .let_in
.timer_first:
        call    timer_asks
        call    codec_asks
        mov     ax, (TIMER_A_BACK << 8) | TIMER_CONTROL
        call    opn                     ; timer A's flag taken back
.let_in:
        sti
        mov     dx, OPN
        mov     cx, 2000                ; a few milliseconds
.wait:  in      al, dx
        loop    .wait
        cli
        mov     ax, (TIMER_STOP << 8) | TIMER_CONTROL
        call    opn
        mov     ax, 0009h               ; the codec stopped
        call    codec_reg
        mov     ax, 000Ah
        call    codec_reg
        mov     dx, STATUS
        out     dx, al
        MASK_BACK_SLAVE 12, masks
        sti
        RESTORE_VECTOR 14h, old14

        PRINT   requests_text
        mov     ax, [requests]
        call    print_number
        PRINT   codec_text
        mov     ax, [codec_seen]
        call    print_number
        PRINT   timer_text
        mov     ax, [timer_seen]
        call    print_number
        PRINT   asked_text
        mov     al, [asked]
        xor     ah, ah
        call    print_number
        PRINT   crlf
        EXIT

        OPN_ROUTINES
        PRINT_NUMBER_ROUTINE

requests_text   db      "REQUESTS=$"
codec_text      db      " CODEC=$"
timer_text      db      " TIMER=$"
asked_text      db      " ASKED=$"
crlf            db      13, 10, "$"
