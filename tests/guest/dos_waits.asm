; Under DOS: WAITS <n>, as in WAITS 16. Times small loops by the interval timer's counter 0, as programs time
; their drawing: each case runs its body n times and 2n times, with interrupts off, from the start of the
; display period (where the vertical sync ends) and again from the start of the vertical blanking (where it
; begins); what the 2n runs took more than the n runs is what n runs of the body take. The bodies read and
; write main memory, text VRAM and graphics VRAM (plain and through the GRCG), write the wait port, and move
; and fill strings in and out of VRAM. Prints, for each case by its letter, <letter>=<timer ticks in the
; display period> and, in lower case, <letter>=<timer ticks in the blanking>, six cases to a line. Counter 0
; is left as the BIOS leaves it and the GRCG off.

%include "dos.inc"

TEXT_SEG        equ     0A000h
TEXT_OFFSET     equ     1800h           ; text cells that the screen does not show
PLANE_B         equ     0A800h
PLANE_R         equ     0B000h

start:
        ; n from the command line.
        mov     si, 81h
        xor     bx, bx
.digit: lodsb
        cmp     al, ' '
        je      .digit
        sub     al, '0'
        jb      .parsed
        cmp     al, 9
        ja      .parsed
        imul    bx, bx, 10
        xor     ah, ah
        add     bx, ax
        jmp     .digit
.parsed:
        test    bx, bx
        jz      .usage
        cmp     bx, 4000
        ja      .usage
        mov     [count], bx

        cli
        in      al, 02h                 ; request 0 masked: nothing else reprograms the counter
        mov     [old_mask], al
        or      al, 01h
        out     02h, al
        TIMER_FREE_RUNNING
        sti

        mov     si, cases
        mov     byte [letter], 'A'
.case:
        lodsw
        test    ax, ax
        jz      .done
        mov     [routine], ax
        push    si
        mov     byte [period], 0        ; the display period
        call    measure_twice
        mov     dl, [letter]
        call    labelled
        call    space
        mov     byte [period], 1        ; the blanking
        call    measure_twice
        mov     dl, [letter]
        or      dl, 20h
        call    labelled
        call    space
        inc     byte [letter]
        mov     al, [letter]
        sub     al, 'A'
        mov     ah, 0
        mov     bl, 6
        div     bl
        test    ah, ah
        jnz     .same_line
        call    new_line
.same_line:
        pop     si
        jmp     .case
.done:
        call    new_line
        TIMER_BACK old_mask
        xor     al, al
        out     7Ch, al                 ; the GRCG off
        EXIT
.usage:
        PRINT   usage_text
        EXIT

; Prints the letter in DL, '=' and AX in decimal.
labelled:
        push    ax
        call    put_char
        mov     dl, '='
        call    put_char
        pop     ax
        call    print_number
        ret

; The ticks of n more runs of the case's body: AX.
measure_twice:
        mov     bp, [count]
        call    measure
        push    ax
        mov     bp, [count]
        shl     bp, 1
        call    measure
        pop     bx
        sub     ax, bx
        ret

; The ticks that BP runs of the body take, from the start of the period: AX.
measure:
        cli
        cmp     byte [period], 0
        jne     .blanking
.in_retrace:                            ; the end of the vertical sync
        in      al, 60h
        test    al, 20h
        jz      .in_retrace
.in_display:
        in      al, 60h
        test    al, 20h
        jnz     .in_display
        jmp     .timed
.blanking:
.before_retrace:
        in      al, 60h
        test    al, 20h
        jnz     .before_retrace
.to_retrace:
        in      al, 60h
        test    al, 20h
        jz      .to_retrace
.timed:
        call    read_timer
        mov     [first], ax
        call    [routine]
        call    read_timer
        sti
        neg     ax
        add     ax, [first]             ; the counter goes down
        ret

        READ_TIMER_ROUTINE

        CHARACTER_ROUTINE
        PRINT_NUMBER_ROUTINE

; The cases. Each runs its body BP times (BP above 0) in a loop of DEC BP and JNZ, and may change every
; register but SP and DS, which it keeps.

; BODY_LOOP: the body, repeated for BP.
%macro BODY_LOOP 1-*
%%again:
  %rep %0
        %1
    %rotate 1
  %endrep
        dec     bp
        jnz     %%again
%endmacro

; Sets DS to segment %1 for a body, which pops it back.
%macro WITH_DS 1
        push    ds
        push    %1
        pop     ds
%endmacro

%macro GRCG 1
        mov     al, %1
        out     7Ch, al
        mov     al, 0FFh
        out     7Eh, al
        out     7Eh, al
        out     7Eh, al
        out     7Eh, al
%endmacro

case_register:
        BODY_LOOP {add ax, bx}, {add ax, bx}, {add ax, bx}, {add ax, bx}
        ret

case_read_main:
        mov     si, buffer
        BODY_LOOP {mov ax, [si]}, {mov ax, [si]}, {mov ax, [si]}, {mov ax, [si]}
        ret

case_write_main:
        mov     di, buffer
        BODY_LOOP {mov [di], ax}, {mov [di], ax}, {mov [di], ax}, {mov [di], ax}
        ret

case_read_text:
        WITH_DS TEXT_SEG
        mov     si, TEXT_OFFSET
        BODY_LOOP {mov ax, [si]}, {mov ax, [si]}, {mov ax, [si]}, {mov ax, [si]}
        pop     ds
        ret

case_write_text:
        WITH_DS TEXT_SEG
        mov     di, TEXT_OFFSET
        mov     ax, 0020h
        BODY_LOOP {mov [di], ax}, {mov [di], ax}, {mov [di], ax}, {mov [di], ax}
        pop     ds
        ret

case_read_graphics:
        WITH_DS PLANE_B
        xor     si, si
        BODY_LOOP {mov ax, [si]}, {mov ax, [si]}, {mov ax, [si]}, {mov ax, [si]}
        pop     ds
        ret

case_write_graphics:
        WITH_DS PLANE_B
        xor     di, di
        xor     ax, ax
        BODY_LOOP {mov [di], ax}, {mov [di], ax}, {mov [di], ax}, {mov [di], ax}
        pop     ds
        ret

case_grcg_write:
        GRCG    80h                     ; TDW: every plane takes its tile
        WITH_DS PLANE_B
        xor     di, di
        BODY_LOOP {mov [di], ax}, {mov [di], ax}, {mov [di], ax}, {mov [di], ax}
        pop     ds
        GRCG    0
        ret

case_grcg_compare:
        GRCG    80h                     ; TCR: a read compares with the tiles
        WITH_DS PLANE_B
        xor     si, si
        BODY_LOOP {mov ax, [si]}, {mov ax, [si]}, {mov ax, [si]}, {mov ax, [si]}
        pop     ds
        GRCG    0
        ret

case_rmw_write:
        GRCG    0C0h                    ; RMW: the written bits take the tiles
        WITH_DS PLANE_B
        xor     di, di
        mov     ax, 0F0Fh
        BODY_LOOP {mov [di], ax}, {mov [di], ax}, {mov [di], ax}, {mov [di], ax}
        pop     ds
        GRCG    0
        ret

case_rmw_read:
        GRCG    0C0h                    ; RMW reads the plane as it is
        WITH_DS PLANE_B
        xor     si, si
        BODY_LOOP {mov ax, [si]}, {mov ax, [si]}, {mov ax, [si]}, {mov ax, [si]}
        pop     ds
        GRCG    0
        ret

case_wait_port:
        BODY_LOOP {out 5Fh, al}, {out 5Fh, al}, {out 5Fh, al}, {out 5Fh, al}
        ret

; MOVE source segment, source offset, destination segment, destination offset, mnemonic: eight elements.
%macro MOVE 5
        push    ds
        push    es
        push    %3
        pop     es
        push    %1
        pop     ds
        BODY_LOOP {mov si, %2}, {mov di, %4}, {mov cx, 8}, {rep %5}
        pop     es
        pop     ds
        ret
%endmacro

case_move_main:
        MOVE    cs, buffer, cs, buffer + 16, movsw
case_move_from_text:
        MOVE    TEXT_SEG, TEXT_OFFSET, cs, buffer, movsw
case_move_to_text:
        MOVE    cs, buffer, TEXT_SEG, TEXT_OFFSET, movsw
case_move_from_graphics:
        MOVE    PLANE_B, 0, cs, buffer, movsw
case_move_to_graphics:
        MOVE    cs, buffer, PLANE_B, 0, movsw
case_move_graphics:
        MOVE    PLANE_B, 0, PLANE_R, 0, movsw
case_move_text_bytes:
        MOVE    TEXT_SEG, TEXT_OFFSET, TEXT_SEG, TEXT_OFFSET + 16, movsb

; FILL segment, offset: REP STOSW of eight words.
%macro FILL 2
        push    es
        push    %1
        pop     es
        xor     ax, ax
        BODY_LOOP {mov di, %2}, {mov cx, 8}, {rep stosw}
        pop     es
%endmacro

case_fill_graphics:
        FILL    PLANE_B, 0
        ret
case_fill_text:
        FILL    TEXT_SEG, TEXT_OFFSET
        ret
case_fill_grcg:
        GRCG    80h
        FILL    PLANE_B, 0
        GRCG    0
        ret

case_load_graphics:
        WITH_DS PLANE_B
        BODY_LOOP {xor si, si}, {mov cx, 8}, {rep lodsw}
        pop     ds
        ret

cases:  dw      case_register, case_read_main, case_write_main, case_read_text, case_write_text
        dw      case_read_graphics, case_write_graphics, case_grcg_write, case_grcg_compare
        dw      case_rmw_write, case_rmw_read, case_wait_port
        dw      case_move_main, case_move_from_text, case_move_to_text, case_move_from_graphics
        dw      case_move_to_graphics, case_move_graphics, case_move_text_bytes
        dw      case_fill_graphics, case_fill_text, case_fill_grcg, case_load_graphics
        dw      0

usage_text:     db      "USAGE", 13, 10, "$"

count:          dw      0
routine:        dw      0
first:          dw      0
period:         db      0
letter:         db      0
old_mask:       db      0
buffer:         times 32 db 0
