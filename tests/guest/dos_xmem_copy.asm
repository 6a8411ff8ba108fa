; Under DOS: what a RAM disk or a disk cache does with extended memory. Reads BIG.DAT in pieces of 3000 bytes,
; each put above 1 MB by the BIOS block move, then fetches it back in pieces of 4097 bytes and writes them to
; BIG3.DAT. Meanwhile the timer runs at 500 Hz, and at every tick a handler of its own fetches 16 bytes that
; it left at 1E0000h, through the same BIOS, and counts those that differ. Prints the bytes stored, the
; ticks, the bad fetches and the moves after which line 20 was left on, then "XMCOPY done"; or what failed.

%include "dos.inc"

RATE            equ     500
PIECE_IN        equ     3000
PIECE_OUT       equ     4097
STORE_HIGH      equ     11h             ; the file from 110000h on
CANARY_HIGH     equ     1Eh             ; the timer's 16 bytes at 1E0000h

start:
        cld
        ; The timer's bytes, and its table: from 1E0000h to its buffer.
        mov     bx, table
        mov     ax, canary
        call    local_linear
        call    set_source
        xor     ax, ax
        mov     dx, CANARY_HIGH
        call    set_destination
        mov     cx, 16
        call    block_move
        jnc     .canary_stored
        PRINT   move_text
        EXIT
.canary_stored:
        mov     bx, timer_table
        xor     ax, ax
        mov     dx, CANARY_HIGH
        call    set_source
        mov     ax, timer_buffer
        call    local_linear
        call    set_destination

        HOOK_VECTOR 08h, on_timer, old08
        TIMER_RATE RATE, old_mask

        ; In: the file, piece by piece, to extended memory.
        mov     dx, in_name
        mov     ax, 3D00h
        int     21h
        jc      dos_failed
        mov     [handle], ax
.in:
        mov     bx, [handle]
        mov     cx, PIECE_IN
        mov     dx, buffer
        mov     ah, 3Fh
        int     21h
        jc      dos_failed
        test    ax, ax
        jz      .in_done
        mov     cx, ax
        push    cx
        mov     bx, table
        mov     ax, buffer
        call    local_linear
        call    set_source
        call    stored_at
        call    set_destination
        call    block_move
        pop     cx
        jc      move_failed
        call    check_gate
        add     [total], cx
        adc     word [total + 2], 0
        jmp     .in
.in_done:
        call    close

        ; Out: extended memory, piece by piece, to the new file.
        mov     dx, out_name
        xor     cx, cx
        mov     ah, 3Ch
        int     21h
        jc      dos_failed
        mov     [handle], ax
.out:
        mov     ax, [total]
        mov     dx, [total + 2]
        sub     ax, [done]
        sbb     dx, [done + 2]
        mov     cx, ax
        or      ax, dx
        jz      .out_done
        test    dx, dx
        jnz     .whole_piece
        cmp     cx, PIECE_OUT
        jbe     .piece
.whole_piece:
        mov     cx, PIECE_OUT
.piece:
        push    cx
        mov     bx, table
        mov     ax, [done]
        mov     dx, [done + 2]
        call    stored_at_dx_ax
        call    set_source
        mov     ax, buffer
        call    local_linear
        call    set_destination
        call    block_move
        pop     cx
        jc      move_failed
        call    check_gate
        mov     bx, [handle]
        mov     dx, buffer
        mov     ah, 40h
        int     21h
        jc      dos_failed
        cmp     ax, cx
        jne     dos_failed
        add     [done], cx
        adc     word [done + 2], 0
        jmp     .out
.out_done:
        call    close

        call    let_go
        PRINT   bytes_text
        mov     ax, [total + 2]
        call    print_hex_word
        mov     ax, [total]
        call    print_hex_word
        PRINT   ticks_text
        mov     ax, [ticks]
        call    print_number
        PRINT   bad_text
        mov     ax, [bad]
        call    print_number
        PRINT   gate_text
        mov     ax, [gate_left_on]
        call    print_number
        PRINT   done_text
        EXIT

dos_failed:
        mov     dx, dos_text
        jmp     failed
move_failed:
        mov     dx, move_text
failed:
        push    dx
        call    let_go
        pop     dx
        call    print
        EXIT

let_go:
        TIMER_BACK old_mask
        RESTORE_VECTOR 08h, old08
        ret

close:
        mov     bx, [handle]
        mov     ah, 3Eh
        int     21h
        ret

; DX:AX = where the bytes stored so far end, in extended memory.
stored_at:
        mov     ax, [total]
        mov     dx, [total + 2]
stored_at_dx_ax:
        add     dx, STORE_HIGH
        ret

check_gate:
        in      al, 0F2h
        cmp     al, 0FFh
        je      .off
        inc     word [gate_left_on]
.off:
        ret

on_timer:
        pusha
        push    ds
        push    es
        push    cs
        pop     ds
        cld
        inc     word [ticks]
        mov     bx, timer_table
        mov     cx, 16
        call    block_move
        jc      .bad
        push    cs
        pop     es
        mov     si, canary
        mov     di, timer_buffer
        mov     cx, 8
        repe    cmpsw
        je      .good
.bad:
        inc     word [bad]
.good:
        pop     es
        pop     ds
        popa
        jmp     far [cs:old08]

%include "dos_xmem.inc"

        PRINT_ROUTINE
        PRINT_NUMBER_ROUTINE
        PRINT_HEX_ROUTINE

in_name         db      "BIG.DAT", 0
out_name        db      "BIG3.DAT", 0
bytes_text      db      "BYTES=$"
ticks_text      db      " TICKS=$"
bad_text        db      " BAD=$"
gate_text       db      " GATE=$"
done_text       db      13, 10, "XMCOPY done", 13, 10, "$"
dos_text        db      "DOS failed", 13, 10, "$"
move_text       db      "move failed", 13, 10, "$"
canary          db      "the timer's own!"

        align   2
table:          XMEM_TABLE
timer_table:    XMEM_TABLE
old08           dd      0
old_mask        db      0
                db      0
handle          dw      0
total           dd      0
done            dd      0
ticks           dw      0
bad             dw      0
gate_left_on    dw      0
timer_buffer    times 16 db 0
buffer:
