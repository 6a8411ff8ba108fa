; Under DOS: long repeated string instructions with the interval timer at 20 kHz, whose interrupts cut them
; short again and again, each against something that counts its elements: the 86 board's PCM FIFO, which
; is full at its 32768th byte; the timer's own counter, whose reads take its low and high bytes in turn; text
; VRAM compared with a copy of it; graphics VRAM read through the GRCG's compare. Prints a line for each:
; its name, what went wrong (BAD, a bit for each check) and how many interrupts returned to the instruction's
; first prefix (HITS). With "S" on the command line it only runs REPE CMPSB, REPNE SCASB and REP OUTSB over
; and over, for a state file to be saved in them, and prints the sum of what they found.

%include "dos.inc"
%include "board86.inc"

RATE            equ     20000
CHAIN_EVERY     equ     20
FIFO_SIZE       equ     32768
TIMER_DATA      equ     71h
TIMER_READS     equ     20000
COPY            equ     8000h           ; text VRAM's copy in this segment
TEXT_WORDS      equ     2000
TEXT_MARK       equ     1234
GRCG_MODE       equ     7Ch
GRCG_TILE       equ     7Eh
GRCG_TCR        equ     80h             ; on, compare reads, all four planes
PLANE_BYTES     equ     32000
PIXEL_AT        equ     20000
RUN_LENGTH            equ     60000
ROUNDS          equ     6

start:
        cld
        mov     ax, cs
        add     ax, 1000h
        mov     [buf_seg], ax
        HOOK_VECTOR 08h, on_timer, old08
        TIMER_RATE RATE, old_mask
        FIRST_LETTER
        and     al, 0DFh
        cmp     al, 'S'
        jne     .all
        call    for_saves
        jmp     .done
.all:   call    pcm
        call    timer_reads
        call    text_compare
        call    grcg_scan
.done:  TIMER_BACK old_mask
        RESTORE_VECTOR 08h, old08
        EXIT

; Counts an interrupt that returns to `rep_at`, and goes on to DOS's handler at every CHAIN_EVERY'th.
on_timer:
        push    bp
        mov     bp, sp
        push    ax
        mov     ax, [bp + 2]
        cmp     ax, [cs:rep_at]
        jne     .elsewhere
        inc     word [cs:hits]
.elsewhere:
        pop     ax
        pop     bp
        dec     byte [cs:countdown]
        jz      .chain
        push    ax
        mov     al, 20h
        out     00h, al
        pop     ax
        iret
.chain: mov     byte [cs:countdown], CHAIN_EVERY
        jmp     far [cs:old08]

; Starts a scenario: nothing wrong, no hits, and the place that counts.
%macro SCENARIO 1
        mov     word [bad], 0
        mov     word [hits], 0
        mov     word [rep_at], %1
%endmacro

; A bad mark %3 when ZF is not %1 or CX is not %2. Changes AX.
%macro EXPECT_END 3
        pushf
        pop     ax
        and     ax, 40h
        cmp     ax, (%1) * 40h
        je      %%zf
        or      word [bad], %3
%%zf:   cmp     cx, %2
        je      %%cx
        or      word [bad], %3
%%cx:
%endmacro

report:
        push    dx
        call    print
        PRINT   bad_text
        mov     ax, [bad]
        call    print_number
        PRINT   hits_text
        mov     ax, [hits]
        call    print_number
        PRINT   crlf
        pop     dx
        ret

        PRINT_ROUTINE

pcm_full:
        mov     dx, PCM_STATUS
        in      al, dx
        and     al, PCM_FULL
        ret

fifo_reset:
        mov     dx, PCM_CONTROL
        mov     al, RESET_FIFO
        out     dx, al
        xor     al, al
        out     dx, al
        ret

; 32767 bytes leave the FIFO one short of full, the next one fills it: from the other segment upward with
; ES:, and from this one downward with CS:.
pcm:
        SCENARIO ..@pcm_up
        call    fifo_reset
        push    ds
        push    es
        mov     es, [buf_seg]
        xor     si, si
        mov     cx, FIFO_SIZE - 1
        mov     dx, PCM_FIFO
..@pcm_up:
        es rep outsb
        pop     es
        pop     ds
        call    pcm_full
        jz      .up_short
        or      word [bad], 1
.up_short:
        mov     dx, PCM_FIFO
        outsb
        call    pcm_full
        jnz     .up_full
        or      word [bad], 2
.up_full:
        mov     dx, n_pcm_up
        call    report

        SCENARIO ..@pcm_down
        call    fifo_reset
        mov     si, FIFO_SIZE - 1
        mov     cx, FIFO_SIZE - 1
        mov     dx, PCM_FIFO
        std
..@pcm_down:
        rep cs outsb
        cld
        call    pcm_full
        jz      .down_short
        or      word [bad], 1
.down_short:
        mov     dx, PCM_FIFO
        outsb
        call    pcm_full
        jnz     .down_full
        or      word [bad], 2
.down_full:
        mov     dx, n_pcm_down
        jmp     report

; Counter 0 read straight, with no latch: its low byte, then its high byte, which at this rate is 0. A read
; taken twice or skipped puts low bytes where the high ones belong.
timer_reads:
        SCENARIO ..@ins_up
        mov     es, [buf_seg]
        xor     di, di
        mov     cx, TIMER_READS
        mov     dx, TIMER_DATA
..@ins_up:
        rep insb
        call    check_timer_reads
        mov     dx, n_ins_up
        call    report

        SCENARIO ..@ins_down
        mov     es, [buf_seg]
        mov     di, TIMER_READS - 1
        mov     cx, TIMER_READS
        mov     dx, TIMER_DATA
        std
..@ins_down:
        rep insb
        cld
        call    check_timer_reads
        mov     dx, n_ins_down
        jmp     report

; Upward the low bytes are at even offsets; downward, from an odd last offset, at odd ones. Either way the
; high bytes must all be 0, and the low bytes not.
check_timer_reads:
        push    ds
        mov     ds, [buf_seg]
        xor     si, si
        mov     cx, TIMER_READS / 2
        xor     bx, bx                  ; the nonzero bytes at even offsets and at odd ones
        xor     dx, dx
.pair:  lodsw
        test    al, al
        jz      .even_zero
        inc     bx
.even_zero:
        test    ah, ah
        jz      .odd_zero
        inc     dx
.odd_zero:
        loop    .pair
        pop     ds
        push    ds
        pop     es
        ; Downward the reads began at the end: the low bytes are at odd offsets.
        cmp     word [rep_at], ..@ins_down
        jne     .counted
        xchg    bx, dx
.counted:
        test    dx, dx
        jz      .highs
        or      word [bad], 1
.highs: cmp     bx, TIMER_READS / 4
        ja      .lows
        or      word [bad], 2
.lows:  ret

; Text VRAM copied to COPY, then compared with it through SS:, whole, and with a word of the copy changed,
; upward and downward.
text_compare:
        push    ds
        push    0A000h
        pop     ds
        xor     si, si
        mov     di, COPY
        mov     cx, TEXT_WORDS
        rep movsw
        pop     ds

        SCENARIO ..@text_same
        call    text_registers
..@text_same:
        ss repe cmpsw
        push    ds
        pop     es
        EXPECT_END 1, 0, 1
        not     word [COPY + 2 * TEXT_MARK]

        mov     word [rep_at], ..@text_up
        call    text_registers
..@text_up:
        repe ss cmpsw
        push    ds
        pop     es
        EXPECT_END 0, TEXT_WORDS - TEXT_MARK - 1, 2

        mov     word [rep_at], ..@text_down
        call    text_registers
        add     si, 2 * (TEXT_WORDS - 1)
        add     di, 2 * (TEXT_WORDS - 1)
        std
..@text_down:
        ss repe cmpsw
        cld
        push    ds
        pop     es
        EXPECT_END 0, TEXT_MARK, 4
        mov     dx, n_text
        jmp     report

text_registers:
        push    0A000h
        pop     es
        mov     si, COPY
        xor     di, di
        mov     cx, TEXT_WORDS
        ret

; Graphics VRAM all colour 0 but one dot of colour 1 at PIXEL_AT, read through the GRCG's compare with
; colour 0: each byte reads FFh but that one. REPE SCASB upward and downward, REPNE SCASW.
grcg_scan:
        xor     al, al
        out     GRCG_MODE, al
        xor     ax, ax
        mov     dx, 0A800h
        call    clear_plane
        mov     dx, 0B000h
        call    clear_plane
        mov     dx, 0B800h
        call    clear_plane
        mov     dx, 0E000h
        call    clear_plane
        mov     es, [vram_b]
        mov     byte [es:PIXEL_AT], 01h
        mov     al, GRCG_TCR
        out     GRCG_MODE, al
        xor     al, al
        mov     cx, 4
.tile:  out     GRCG_TILE, al
        loop    .tile

        SCENARIO ..@scan_up
        mov     es, [vram_b]
        xor     di, di
        mov     cx, PLANE_BYTES
        mov     al, 0FFh
..@scan_up:
        repe scasb
        EXPECT_END 0, PLANE_BYTES - PIXEL_AT - 1, 1

        mov     word [rep_at], ..@scan_down
        mov     di, PLANE_BYTES - 1
        mov     cx, PLANE_BYTES
        mov     al, 0FFh
        std
..@scan_down:
        repe scasb
        cld
        EXPECT_END 0, PIXEL_AT, 2

        mov     word [rep_at], ..@scan_word
        xor     di, di
        mov     cx, PLANE_BYTES / 2
        mov     ax, 0FFFEh
..@scan_word:
        cs repne scasw
        EXPECT_END 1, (PLANE_BYTES - PIXEL_AT) / 2 - 1, 4

        xor     al, al
        out     GRCG_MODE, al
        push    ds
        pop     es
        mov     dx, n_grcg
        jmp     report

; Clears 32 KB at DX:0 with AX. Changes CX, DI and ES.
clear_plane:
        mov     es, dx
        xor     di, di
        mov     cx, 4000h
        rep stosw
        ret

; ROUNDS of a REPE CMPSB of RUN_LENGTH bytes against themselves, a REPNE SCASB over RUN_LENGTH bytes without AL, and a
; REP OUTSB of RUN_LENGTH bytes into the FIFO, which saturates: the sum of CX, SI and DI behind each, and whether the
; FIFO is full, which must come out the same however often the machine is saved and resumed.
for_saves:
        mov     word [rounds], ROUNDS
.round: mov     es, [buf_seg]
        xor     di, di
        mov     cx, RUN_LENGTH / 2
        mov     ax, [rounds]
        rep stosw
        push    ds
        push    es
        pop     ds
        xor     si, si
        xor     di, di
        mov     cx, RUN_LENGTH
        repe cmpsb
        pop     ds
        call    add_registers
        mov     al, 0FFh
        xor     di, di
        mov     cx, RUN_LENGTH
        repne scasb
        call    add_registers
        call    fifo_reset
        push    ds
        mov     ds, [buf_seg]
        xor     si, si
        mov     cx, RUN_LENGTH
        mov     dx, PCM_FIFO
        rep outsb
        pop     ds
        call    add_registers
        call    pcm_full
        jz      .not_full
        inc     word [sum]
.not_full:
        dec     word [rounds]
        jnz     .round
        push    ds
        pop     es
        PRINT   sum_text
        mov     ax, [sum]
        call    print_number
        PRINT   crlf
        ret

add_registers:
        add     [sum], cx
        add     [sum], si
        add     [sum], di
        ret

PRINT_NUMBER_ROUTINE

n_pcm_up:       db      "PCMUP$"
n_pcm_down:     db      "PCMDOWN$"
n_ins_up:       db      "INSUP$"
n_ins_down:     db      "INSDOWN$"
n_text:         db      "TEXT$"
n_grcg:         db      "GRCG$"
bad_text:       db      " BAD=$"
hits_text:      db      " HITS=$"
sum_text:       db      "SUM=$"
crlf:           db      13, 10, "$"

vram_b:         dw      0A800h
old08:          dd      0
old_mask:       db      0
countdown:      db      CHAIN_EVERY
buf_seg:        dw      0
rep_at:         dw      0
hits:           dw      0
bad:            dw      0
rounds:         dw      0
sum:            dw      0
