; Under DOS: follows the beam through the text GDC's status with interrupts off. From one rise of the
; vertical-sync bit to the next it counts the rises of the horizontal-blanking bit, the lines of a frame, for
; FRAMES frames, and takes the ARTIC counter at the first rise and the last. Prints LINES=<the fewest>-<the
; most> TICKS=<ARTIC ticks of the FRAMES frames>.

%include "dos.inc"

FRAMES  equ     4
VSYNC   equ     20h
HBLANK  equ     40h

start:
        cli
        ; Every rise is found by the same loop, so that each is seen as late as the others.
.out_of_retrace:
        in      al, 60h
        test    al, VSYNC
        jnz     .out_of_retrace
        mov     bl, al
        and     bl, VSYNC | HBLANK
        mov     di, FRAMES + 1
        mov     word [fewest], 0FFFFh
        xor     si, si
.poll:
        in      al, 60h
        and     al, VSYNC | HBLANK
        cmp     al, bl
        je      .poll
        mov     ah, al
        xor     ah, bl                  ; the bits that changed
        mov     bl, al
        test    ah, HBLANK
        jz      .vsync
        test    al, HBLANK
        jz      .vsync
        inc     si                      ; a line's blanking began
.vsync:
        test    ah, VSYNC
        jz      .poll
        test    al, VSYNC
        jz      .poll
        ; A retrace began.
        in      ax, 5Ch
        mov     [last_tick], ax
        cmp     di, FRAMES + 1
        jne     .frame_done
        mov     [first_tick], ax
        jmp     .next
.frame_done:
        cmp     si, [fewest]
        jae     .not_fewer
        mov     [fewest], si
.not_fewer:
        cmp     si, [most]
        jbe     .next
        mov     [most], si
.next:
        xor     si, si
        dec     di
        jnz     .poll
        sti

        PRINT   lines_text
        mov     ax, [fewest]
        call    print_number
        mov     dl, '-'
        mov     ah, 02h
        int     21h
        mov     ax, [most]
        call    print_number
        PRINT   ticks_text
        mov     ax, [last_tick]
        sub     ax, [first_tick]
        call    print_number
        PRINT   crlf
        EXIT

        PRINT_NUMBER_ROUTINE

lines_text:     db      "LINES=$"
ticks_text:     db      " TICKS=$"
crlf:           db      13, 10, "$"

first_tick:     dw      0
last_tick:      dw      0
fewest:         dw      0
most:           dw      0
