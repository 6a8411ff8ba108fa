; Under DOS: a raster effect held over many frames, as demos make one. It shows 16-colour graphics of colour 0
; alone, 400 lines or (with the argument 2) 200 lines, with the text off, and with interrupts off follows the
; beam through the text GDC's status: it counts the lines of one frame's display, A, then at each rise of the
; vertical-sync bit makes colour 0 black and, from the fall, changes one of its levels at a time as the beam
; reaches lines 0, A/4, A/2, 3A/4 and A-1: blue, magenta, white, yellow, green. After FRAMES rises it puts
; DOS's screen back and prints LINES=<A> HELD=<rises>.
; With the argument T it makes one change from interrupts instead, as games do: the vertical-sync interrupt
; (INT 0Ah) makes colour 0 black and starts the interval timer's counter 0 for SPLIT_LINES lines of the
; 400-line display, and the timer's interrupt (INT 08h) makes it blue. It prints LINES=<A> HELD=<interrupts
; of the sync> SPLITS=<of the timer>.
; The record at 104h, for the test, which finds it through the INT 60h vector while the program runs:
; "RAST", then the word of rises seen.

%include "dos.inc"

        jmp     start
        nop

record:         db      "RAST"          ; 104h
rises:          dw      0               ; 108h

FRAMES          equ     40
SPLIT_LINES     equ     140             ; 40 of the retrace and its porches, then 100 of the display
VSYNC           equ     20h
HBLANK          equ     40h

old60:          dd      0
old0a:          dd      0
old08:          dd      0
old_mask:       db      0
splits_done:    dw      0
split_count:    dw      0
active:         dw      0
splits:         dw      0, 0, 0, 0, 0   ; lines from the fall to each change

; WAIT status bit, jump that keeps waiting
%macro WAIT 2
%%poll: in      al, 60h
        test    al, %1
        %2      %%poll
%endmacro

; The beam goes on by CX lines: CX ends of a line's blanking.
lines:  jcxz    .done
.line:  WAIT    HBLANK, jz
        WAIT    HBLANK, jnz
        loop    .line
.done:  ret

; Port DX gets AL as the beam reaches the split SI points at, which is then passed.
change: push    ax
        mov     cx, [si]
        call    lines
        pop     ax
        out     dx, al
        add     si, 2
        ret

start:  HOOK_VECTOR 60h, record, old60
        mov     ah, 0Dh                 ; text off
        int     18h
        mov     al, 01h                 ; 16 colours
        out     6Ah, al
        mov     ch, 0C0h                ; 400 lines, page 0
        cmp     byte [82h], '2'
        jne     .mode
        mov     ch, 80h                 ; 200 lines, the upper half
.mode:  mov     ah, 42h
        int     18h
        xor     al, al
        out     0A4h, al
        out     0A6h, al
        mov     ah, 40h                 ; graphics on
        int     18h
        push    es
        mov     bx, planes
.plane: mov     es, [bx]
        xor     di, di
        xor     ax, ax
        mov     cx, 4000h
        rep stosw
        add     bx, 2
        cmp     bx, planes + 8
        jb      .plane
        pop     es

        cli
        WAIT    VSYNC, jz               ; the lines of a display, from the fall to the rise
        WAIT    VSYNC, jnz
        xor     bx, bx
.count: in      al, 60h
        test    al, VSYNC
        jnz     .counted
        test    al, HBLANK
        jz      .count
        inc     bx
        WAIT    HBLANK, jnz
        jmp     .count
.counted:
        mov     [active], bx
        mov     ax, bx                  ; 0, A/4, A/2, 3A/4 and A-1 as steps from each other
        shr     ax, 2
        mov     [splits + 2], ax
        mov     [splits + 4], ax
        mov     [splits + 6], ax
        mov     ax, bx
        mov     cx, ax
        shr     cx, 1
        shr     ax, 2
        add     cx, ax                  ; 3A/4
        mov     ax, bx
        dec     ax
        sub     ax, cx
        mov     [splits + 8], ax
        cmp     byte [82h], 'T'
        je      timed

.frame: WAIT    VSYNC, jz
        inc     word [rises]
        cmp     word [rises], FRAMES
        jae     .done
        xor     al, al                  ; black in the retrace
        out     0A8h, al
        out     0AAh, al
        out     0ACh, al
        out     0AEh, al
        WAIT    VSYNC, jnz
        mov     si, splits
        mov     dx, 0AEh                ; blue
        mov     al, 15
        call    change
        mov     dx, 0ACh                ; magenta
        call    change
        mov     dx, 0AAh                ; white
        call    change
        mov     dx, 0AEh                ; yellow
        xor     al, al
        call    change
        mov     dx, 0ACh                ; green
        call    change
        jmp     .frame

.done:  sti
        jmp     dos_screen

; The split by interrupts. 140 lines of 106 words at 2.631575 MHz, in the timer's clock of 2.4576 or
; 1.9968 MHz that bit 7 of 0000:0501h names.
timed:  mov     word [split_count], (SPLIT_LINES * 106 * 2457600 + 1315787) / 2631575
        push    es
        push    0
        pop     es
        test    byte [es:0501h], 80h
        pop     es
        jz      .clock
        mov     word [split_count], (SPLIT_LINES * 106 * 1996800 + 1315787) / 2631575
.clock: HOOK_VECTOR 0Ah, on_vsync, old0a
        HOOK_VECTOR 08h, on_timer, old08
        cli
        in      al, 02h
        mov     [old_mask], al
        mov     al, 0FAh                ; the timer and the sync alone
        out     02h, al
        out     64h, al
        sti
.wait:  hlt
        cmp     word [rises], FRAMES
        jb      .wait
        TIMER_BACK old_mask
        RESTORE_VECTOR 0Ah, old0a
        RESTORE_VECTOR 08h, old08
        jmp     dos_screen

on_vsync:
        push    ax
        mov     al, 30h                 ; counter 0, both bytes, mode 0: one interrupt at the end
        out     77h, al
        mov     al, [cs:split_count]
        out     71h, al
        mov     al, [cs:split_count + 1]
        out     71h, al
        xor     al, al                  ; black in the retrace
        out     0A8h, al
        out     0AAh, al
        out     0ACh, al
        out     0AEh, al
        inc     word [cs:rises]
        out     64h, al
        mov     al, 20h
        out     00h, al
        pop     ax
        iret

on_timer:
        push    ax
        mov     al, 15                  ; blue
        out     0AEh, al
        inc     word [cs:splits_done]
        mov     al, 20h
        out     00h, al
        pop     ax
        iret

dos_screen:
        call    palette_back
        SCREEN_BACK
        RESTORE_VECTOR 60h, old60
        PRINT   lines_text
        mov     ax, [active]
        call    print_number
        PRINT   held_text
        mov     ax, [rises]
        call    print_number
        cmp     byte [82h], 'T'
        jne     .end
        PRINT   splits_text
        mov     ax, [splits_done]
        call    print_number
.end:   PRINT   crlf
        EXIT

        PRINT_NUMBER_ROUTINE
        PALETTE_BACK_ROUTINE

planes:         dw      0A800h, 0B000h, 0B800h, 0E000h
lines_text:     db      "LINES=$"
held_text:      db      " HELD=$"
splits_text:    db      " SPLITS=$"
crlf:           db      13, 10, "$"
