; Under DOS: work that leaves the machine in awkward states for long stretches, one after another.
; 1. With interrupts off, LOADALL gives DS a base 64 KB above the one that its selector names, and the
;    program sums the 64 KB there through DS, pass after pass; then it sums them again through a segment
;    loaded as usual. LOADALL BAD=<passes whose sums differ>.
; 2. REP MOVSW with a CS override copies most of the program's segment 64 KB up while DS is 0, pass after
;    pass, and REPE CMPSW with the same override checks each copy. MOVS BAD=<passes that differ>.
; 3. With the beeper sounding, the graphic GDC draws long lines, several at a time without waiting for
;    the one before; then the program waits for the drawing to end. The beeper sounds on a while alone.
; 4. It prints WAITING and reads a key through INT 18h AH=00h, which waits for one. KEY=<its code>.

%include "dos.inc"

LOADALL_PASSES  equ     5
MOVS_PASSES     equ     12
LINES           equ     24
FIGURES         equ     6               ; drawn one after another, each line
IMAGE           equ     0800h           ; where LOADALL finds the machine's state
IMAGE_SIZE      equ     66h

start:
        cld
        ; The 64 KB behind the program: a pattern.
        mov     ax, cs
        add     ax, 1000h
        mov     [above], ax
        add     ax, 1000h
        mov     [copy], ax
        mov     es, [above]
        xor     di, di
        mov     cx, 8000h
        mov     ax, 1234h
.fill:  stosw
        add     ax, di
        rol     ax, 1
        loop    .fill

; --- 1. LOADALL
        mov     word [passes], LOADALL_PASSES
.loadall_pass:
        cli
        ; The low memory that the image takes is kept and put back.
        push    ds
        xor     ax, ax
        mov     ds, ax
        mov     si, IMAGE
        push    cs
        pop     es
        mov     di, kept_image
        mov     cx, IMAGE_SIZE / 2
        rep     movsw
        pop     ds
        xor     ax, ax
        mov     es, ax
        mov     di, IMAGE
        mov     cx, IMAGE_SIZE / 2
        rep     stosw
        smsw    ax
        mov     [es:IMAGE + 06h], ax
        pushf
        pop     ax
        mov     [es:IMAGE + 18h], ax
        mov     word [es:IMAGE + 1Ah], .loaded
        mov     ax, cs
        mov     [es:IMAGE + 1Eh], ax    ; DS
        mov     [es:IMAGE + 20h], ss
        mov     [es:IMAGE + 22h], ax    ; CS
        mov     [es:IMAGE + 24h], ax    ; ES
        mov     [es:IMAGE + 2Ch], sp
        ; The hidden bases: CS, ES and SS as their selectors say, DS 64 KB above.
        mov     bx, IMAGE + 36h         ; ES
        call    put_base
        mov     bx, IMAGE + 3Ch         ; CS
        call    put_base
        mov     bx, IMAGE + 48h         ; DS
        call    put_base
        inc     byte [es:IMAGE + 48h + 2]
        mov     ax, ss
        mov     bx, IMAGE + 42h
        call    put_base
        mov     word [es:IMAGE + 5Ah + 4], 03FFh  ; the vector table's limit; its base is 0
        db      0Fh, 05h                ; LOADALL
.loaded:
        ; DS:0 is the pattern, though DS holds this segment.
        xor     si, si
        xor     bx, bx
        mov     cx, 8000h
.sum_hidden:
        lodsw
        add     bx, ax
        adc     bx, 0
        loop    .sum_hidden
        mov     ax, cs
        mov     ds, ax                  ; an ordinary load again
        mov     es, [above]
        xor     si, si
        xor     dx, dx
        mov     cx, 8000h
.sum_plain:
        mov     ax, [es:si]
        add     si, 2
        add     dx, ax
        adc     dx, 0
        loop    .sum_plain
        cmp     bx, dx
        je      .same_sum
        inc     word [loadall_bad]
.same_sum:
        xor     ax, ax
        mov     es, ax
        mov     di, IMAGE
        mov     si, kept_image
        mov     cx, IMAGE_SIZE / 2
        rep     movsw
        sti
        dec     word [passes]
        jnz     .loadall_pass

; --- 2. REP MOVSW
        mov     word [passes], MOVS_PASSES
.movs_pass:
        mov     es, [copy]
        xor     ax, ax
        mov     ds, ax
        xor     si, si
        xor     di, di
        mov     cx, 7000h
        rep     cs movsw
        xor     si, si
        xor     di, di
        mov     cx, 7000h
        repe    cs cmpsw
        mov     ax, cs
        mov     ds, ax
        je      .same_copy
        inc     word [movs_bad]
.same_copy:
        ; Changes the copy, so that the next pass has work to do.
        mov     es, [copy]
        xor     di, di
        mov     cx, 7000h
        xor     ax, ax
        rep     stosw
        dec     word [passes]
        jnz     .movs_pass

; --- 3. The GDC, with the beeper on
        mov     al, 76h                 ; counter 1, both bytes, mode 3
        out     77h, al
        mov     ax, 2457
        out     73h, al
        mov     al, ah
        out     73h, al
        mov     al, 06h                 ; the beeper on
        out     37h, al
        mov     word [passes], LINES
.line:
        mov     al, 49h                 ; CSRW
        call    command
        mov     ax, [passes]
        mov     bx, 40 * 8
        mul     bx
        call    parameter
        mov     al, ah
        call    parameter
        xor     al, al
        call    parameter
        mov     al, 78h                 ; the pattern
        call    command
        mov     al, 0FFh
        call    parameter
        call    parameter
        mov     al, 23h                 ; WDAT: the figures set their dots
        call    command
        mov     bx, FIGURES
.figure:
        mov     al, 4Ch                 ; FIGS: a line to the right, 4000 dots
        call    command
        mov     si, figure
        mov     cx, figure_end - figure
.parameter:
        lodsb
        call    parameter
        loop    .parameter
        mov     al, 6Ch                 ; FIGD, without waiting for the last to end
        call    command
        dec     bx
        jnz     .figure
.drawing:
        in      al, 0A0h
        test    al, 08h
        jnz     .drawing
        dec     word [passes]
        jnz     .line
        mov     dx, 8                   ; the beeper alone for a while
.beep:
        mov     cx, 0FFFFh
        loop    $
        dec     dx
        jnz     .beep
        mov     al, 07h                 ; the beeper off
        out     37h, al

; --- 4. A key through the BIOS
        PRINT   waiting_text
        xor     ah, ah
        int     18h
        mov     [key], ax

        PRINT   loadall_text
        mov     ax, [loadall_bad]
        call    print_number
        PRINT   movs_text
        mov     ax, [movs_bad]
        call    print_number
        PRINT   key_text
        mov     ax, [key]
        call    print_hex_word
        PRINT   crlf
        EXIT

; The hidden base of the segment AX at ES:BX, and a limit of 64 KB.
put_base:
        push    ax
        push    dx
        mov     dx, ax
        shl     ax, 4
        shr     dx, 12
        mov     [es:bx], ax
        mov     [es:bx + 2], dl
        mov     byte [es:bx + 3], 93h
        mov     word [es:bx + 4], 0FFFFh
        pop     dx
        pop     ax
        ret

; A command, and a parameter, to the graphic GDC.
command:
        out     0A2h, al
        ret
parameter:
        out     0A0h, al
        ret

        PRINT_NUMBER_ROUTINE
        PRINT_HEX_ROUTINE

figure:         db      0Ah             ; a line, to the right
                dw      3999            ; DC
                dw      -3999 & 3FFFh   ; D
                dw      -7998 & 3FFFh   ; D2
                dw      0               ; D1
figure_end:

waiting_text:   db      "WAITING", 13, 10, "$"
loadall_text:   db      "LOADALL BAD=$"
movs_text:      db      " MOVS BAD=$"
key_text:       db      " KEY=$"
crlf:           db      13, 10, "$"

above:          dw      0
copy:           dw      0
passes:         dw      0
loadall_bad:    dw      0
movs_bad:       dw      0
key:            dw      0
kept_image:     times IMAGE_SIZE db 0
