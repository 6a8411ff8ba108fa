; Under DOS: measures the frame and the line as programs calibrate against them. With interrupts off, the
; interval timer's counter 0 (mode 2, the full count) times, by the text GDC's status, one frame from a start
; of the vertical sync to the next, the vertical blanking from that start to the display, and a hundred lines
; from one start of a horizontal blanking to the hundredth after it. Then, with only the vertical-sync
; interrupt let in, a loop of INC SI, CMP byte and JE (16 clocks) counts its passes from one vertical-sync
; interrupt to the next. Prints FRAME=<timer ticks> BLANKING=<timer ticks> LINES=<timer ticks of 100 lines>
; PASSES=<passes>. Counter 0, the masks and the vector are put back.

%include "dos.inc"

LINES_TIMED     equ     100

start:
        cli
        in      al, 02h
        mov     [old_mask], al
        mov     al, 0FFh                ; nothing else comes in
        out     02h, al
        TIMER_FREE_RUNNING

        ; A frame, from one start of the sync to the next.
        call    to_retrace
        call    read_timer
        mov     [first], ax
        call    to_retrace
        call    read_timer
        sub     [first], ax
        mov     ax, [first]
        mov     [frame], ax

        ; The vertical blanking, from the start of the sync to the display.
        call    to_retrace
        call    read_timer
        mov     [first], ax
        call    to_display
        call    read_timer
        sub     [first], ax
        mov     ax, [first]
        mov     [blanking], ax

        ; A hundred lines, from one start of a horizontal blanking to the hundredth after it.
        call    to_display
        call    to_horizontal_blanking
        call    read_timer
        mov     [first], ax
        mov     cx, LINES_TIMED
.line:  call    to_horizontal_blanking
        loop    .line
        call    read_timer
        sub     [first], ax
        mov     ax, [first]
        mov     [lines], ax

        ; The passes of a loop from one vertical-sync interrupt to the next.
        GET_VECTOR 0Ah, old0a
        SET_VECTOR 0Ah, on_vsync
        cli
        mov     al, 0FBh                ; request 2 only
        out     02h, al
        mov     byte [seen], 0
        out     64h, al                 ; the next vertical sync interrupts
        sti
.first: cmp     byte [seen], 0
        je      .first
        mov     byte [seen], 0
        xor     si, si
.pass:  inc     si
        cmp     byte [seen], 0
        je      .pass
        cli
        mov     [passes], si

        TIMER_BACK old_mask
        RESTORE_VECTOR 0Ah, old0a

        PRINT_COUNT frame_text, frame
        PRINT_COUNT blanking_text, blanking
        PRINT_COUNT lines_text, lines
        PRINT_COUNT passes_text, passes
        PRINT   crlf
        EXIT

; Each vertical sync interrupts once, and the interrupt is armed again for the next.
on_vsync:
        push    ax
        mov     byte [cs:seen], 1
        mov     al, 20h
        out     00h, al
        out     64h, al
        pop     ax
        iret

; Waits for the start of the next vertical sync, or of the display period. Changes AL.
to_retrace:
        in      al, 60h
        test    al, 20h
        jnz     to_retrace
.rise:  in      al, 60h
        test    al, 20h
        jz      .rise
        ret

to_display:
        in      al, 60h
        test    al, 20h
        jz      to_display
.fall:  in      al, 60h
        test    al, 20h
        jnz     .fall
        ret

; Waits for the start of the next horizontal blanking. Changes AL.
to_horizontal_blanking:
        in      al, 60h
        test    al, 40h
        jnz     to_horizontal_blanking
.rise:  in      al, 60h
        test    al, 40h
        jz      .rise
        ret

        READ_TIMER_ROUTINE

        PRINT_NUMBER_ROUTINE

frame_text:     db      "FRAME=$"
blanking_text:  db      " BLANKING=$"
lines_text:     db      " LINES=$"
passes_text:    db      " PASSES=$"
crlf:           db      13, 10, "$"

old0a:          dd      0
old_mask:       db      0
seen:           db      0
first:          dw      0
frame:          dw      0
blanking:       dw      0
lines:          dw      0
passes:         dw      0
