; Under DOS: an SSG tone on channel A of the sound board's chip at 188h, period 284, left sounding at the
; exit, so that its pitch can be heard across settings. It prints the 86 board's identity at A460h and the
; clock multiple that the emulator's port 07EFh tells, to show which settings a reset brought.

%include "dos.inc"
%include "opn.inc"
%include "board86.inc"

ASK     equ     07EFh

        mov     ax, 0BE07h              ; only channel A's tone; port B an output, as the boards have it
        call    opn
        mov     ax, 1C00h               ; period 284
        call    opn
        mov     ax, 0101h
        call    opn
        mov     ax, 0F08h
        call    opn
        PRINT   playing
        mov     dx, BOARD_MODE
        in      al, dx
        call    print_hex_byte
        PRINT   multiple
        mov     dx, ASK
        mov     si, question
.ask:   lodsb
        out     dx, al
        test    al, al
        jnz     .ask
        mov     cx, 16
.answer:
        in      al, dx
        test    al, al
        jz      .done
        mov     dl, al
        mov     ah, 02h
        int     21h
        mov     dx, ASK
        loop    .answer
.done:  PRINT   line_end
        EXIT

        OPN_ROUTINES
        PRINT_HEX_ROUTINE

playing  db     "TONE ON ID=$"
multiple db     " MULTIPLE=$"
line_end db     13, 10, '$'
question db     "multiple", 0
