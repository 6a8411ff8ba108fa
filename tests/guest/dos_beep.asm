; Under DOS: the beeper three ways, each for 30 frames with 30 frames of silence after it: the BIOS's beep
; (INT 18h AH=17h and 18h) at the pitch that the firmware set; then counter 1 of the timer at 1000 Hz,
; switched through port 37h; then the BIOS's beep again, now at 1000 Hz. The firmware's count is put back
; at the end.

%include "dos.inc"

        PRINT   start_text

        mov     ah, 17h
        int     18h
        call    wait_30
        mov     ah, 18h
        int     18h
        call    wait_30

        xor     ax, ax
        mov     es, ax
        mov     bx, 2458                ; 2.4576 MHz / 1000
        mov     cx, 04CDh
        test    byte [es:0501h], 80h
        jz      .clock
        mov     bx, 1997                ; 1.9968 MHz / 1000
        mov     cx, 03E6h
.clock: mov     [firmware_count], cx
        mov     dx, 3FDFh
        mov     al, 76h                 ; counter 1: both bytes, square wave
        out     dx, al
        mov     dx, 3FDBh
        mov     al, bl
        out     dx, al
        mov     al, bh
        out     dx, al
        mov     al, 06h                 ; beeper on
        out     37h, al
        call    wait_30
        mov     al, 07h                 ; and off
        out     37h, al
        call    wait_30

        mov     ah, 17h
        int     18h
        call    wait_30
        mov     ah, 18h
        int     18h
        call    wait_30

        mov     cx, [firmware_count]
        mov     dx, 3FDFh
        mov     al, 76h
        out     dx, al
        mov     dx, 3FDBh
        mov     al, cl
        out     dx, al
        mov     al, ch
        out     dx, al

        PRINT   end_text
        EXIT

; Thirty starts of the vertical sync.
wait_30:
        push    ax
        push    cx
        mov     cx, 30
.frame: in      al, 60h
        test    al, 20h
        jnz     .frame
.low:   in      al, 60h
        test    al, 20h
        jz      .low
        loop    .frame
        pop     cx
        pop     ax
        ret

firmware_count: dw      0
start_text:     db      "BEEPING", 13, 10, "$"
end_text:       db      "BEEPED", 13, 10, "$"
