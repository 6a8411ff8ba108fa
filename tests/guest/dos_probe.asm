; Under DOS: finds the sound boards as their drivers do, and prints what each probe answered.
;
; For each port base of the OPN family (088h, 188h, 288h, 388h): the status, register 0 of the SSG read back
; after 5Ah was written to it, the chip's identity (register FFh), the interrupt jumpers as bits 6-7 of the
; SSG's port A show them, the reads for which the busy flag stood after a write (up to 255), the extended
; status (base + 4), whether timer A's flag, polled with the interrupts off, rose within 100 reads once armed
; (1; 2 when it stood before), and which interrupt request (3, 5, 6, 10, 12 or 13) came when it was armed with
; its flag enabled:
;   "188 S=00 P=5A I=01 J=C0 B=0 X=FF T=1 Q=12"
; Then the 86's identity at A460h, again with its extension bit set ("ID=40 ON=41"), the extended status of
; each base while it is set ("EXT FF 08 FF FF") and A460h as it was. Then the 118's codec (its version at
; F43h, I12 through the index port at F44h, the relocation index at C24h); the MPU-98II: the first of the
; sixteen bases C0D0h + n x 400h whose status is not FFh, what its reset answered and the request that came
; with the answer; the -14's switches at 8Eh and 18Eh; and the AMD-98's first PSG's register 0 read back
; after 5Ah was written. Last, on the first chip that answered its SSG, a sine on FM channel 1, or on channel
; 4 with the extension turned on where the chip is an OPNA (left as it is when the program is given any
; argument), left sounding: "PLAY 188 FM4".

%include "dos.inc"
%include "opn.inc"
%include "board86.inc"

        jmp     start

TIMER_CONTROL   equ     27h
TIMER_A_RUN     equ     15h             ; loaded, its flag enabled and cleared
TIMER_STOP      equ     30h             ; both flags cleared, both stopped

bases           dw      088h, 188h, 288h, 388h, 0
base            dw      0
seen            db      0
found           dw      0
mode            db      0
old0b           dd      0
old0d           dd      0
old0e           dd      0
old12           dd      0
old14           dd      0
old15           dd      0
mask3           db      0
mask5           db      0
mask6           db      0
masks10         dw      0
masks12         dw      0
masks13         dw      0

; --- The requests: each notes its level and stops the timer that asked.

%macro MASTER_HANDLER 1
irq%1:  push    ax
        mov     al, %1
        mov     [cs:seen], al
        call    stop_timer
        mov     al, 20h
        out     00h, al
        pop     ax
        iret
%endmacro
        MASTER_HANDLER 3
        MASTER_HANDLER 5
        MASTER_HANDLER 6

%macro SLAVE_HANDLER 1
irq%1:  push    ax
        mov     al, %1
        mov     [cs:seen], al
        call    stop_timer
        EOI_SLAVE
        pop     ax
        iret
%endmacro
        SLAVE_HANDLER 10
        SLAVE_HANDLER 12
        SLAVE_HANDLER 13

stop_timer:
        push    dx
        push    ax
        mov     dx, [cs:base]
        test    dx, dx
        jz      .none
        mov     ax, (TIMER_STOP << 8) | TIMER_CONTROL
        call    opn_at
.none:  pop     ax
        pop     dx
        ret

; AL: register at the chip at [base], read through its data port. Changes DX.
read_reg:
        mov     dx, [base]
        out     dx, al
        add     dx, 2
        in      al, dx
        ret

start:
        HOOK_VECTOR 0Bh, irq3, old0b
        HOOK_VECTOR 0Dh, irq5, old0d
        HOOK_VECTOR 0Eh, irq6, old0e
        HOOK_VECTOR 12h, irq10, old12
        HOOK_VECTOR 14h, irq12, old14
        HOOK_VECTOR 15h, irq13, old15
        cli
        LET_IN  3, mask3
        LET_IN  5, mask5
        LET_IN  6, mask6
        LET_IN_SLAVE 10, masks10
        LET_IN_SLAVE 12, masks12
        LET_IN_SLAVE 13, masks13
        sti

        mov     si, bases
.base:  lodsw
        test    ax, ax
        jz      .bases_done
        mov     [base], ax
        call    print_hex_word_3
        ; the status
        mov     dx, s_text
        call    print
        mov     dx, [base]
        in      al, dx
        call    print_hex_byte
        ; the SSG's register 0 read back
        mov     dx, p_text
        call    print
        mov     dx, [base]
        mov     ax, 5A00h
        call    opn_at
        xor     al, al
        call    read_reg
        push    ax
        call    print_hex_byte
        pop     ax
        cmp     al, 5Ah
        jne     .no_ssg
        cmp     word [found], 0
        jne     .no_ssg
        mov     ax, [base]
        mov     [found], ax
.no_ssg:
        mov     dx, [base]
        mov     ax, 0000h
        call    opn_at
        ; the identity
        mov     dx, i_text
        call    print
        mov     al, 0FFh
        call    read_reg
        call    print_hex_byte
        ; the interrupt jumpers, as the SSG's port A shows them
        mov     dx, j_text
        call    print
        mov     al, 0Eh
        call    read_reg
        and     al, 0C0h
        call    print_hex_byte
        ; the busy flag after a write of register 0 again
        mov     dx, b_text
        call    print
        mov     dx, [base]
        xor     al, al
        out     dx, al
        add     dx, 2
        out     dx, al
        sub     dx, 2
        xor     cx, cx
.busy:  in      al, dx
        test    al, 80h
        jz      .not_busy
        inc     cx
        cmp     cx, 255
        jb      .busy
.not_busy:
        mov     ax, cx
        call    print_number_keep
        ; the extended status
        mov     dx, x_text
        call    print
        mov     dx, [base]
        add     dx, 4
        in      al, dx
        call    print_hex_byte
        ; timer A, polled
        mov     dx, t_text
        call    print
        cli
        call    timer_polled
        sti
        xor     ah, ah
        call    print_number_keep
        ; timer A's request
        mov     dx, q_text
        call    print
        call    timer_request
        xor     ah, ah
        call    print_number_keep
        mov     dx, crlf
        call    print
        jmp     .base
.bases_done:

        mov     word [base], 0

        ; the 86's identity, and its extension
        mov     dx, id_text
        call    print
        mov     dx, BOARD_MODE
        in      al, dx
        mov     [mode], al
        call    print_hex_byte
        mov     dx, on_text
        call    print
        mov     dx, BOARD_MODE
        mov     al, [mode]
        or      al, 01h
        out     dx, al
        in      al, dx
        call    print_hex_byte
        mov     dx, ext_text
        call    print
        mov     si, bases
.ext:   lodsw
        test    ax, ax
        jz      .ext_done
        mov     dx, ax
        add     dx, 4
        in      al, dx
        call    print_hex_byte
        mov     dl, ' '
        mov     ah, 02h
        int     21h
        jmp     .ext
.ext_done:
        mov     dx, BOARD_MODE
        mov     al, [mode]
        and     al, 01h
        out     dx, al
        mov     dx, crlf
        call    print

        ; the 118's codec
        mov     dx, codec_text
        call    print
        mov     dx, 0F43h
        in      al, dx
        call    print_hex_byte
        mov     dx, codec_id_text
        call    print
        mov     dx, 0F44h
        mov     al, 0Ch
        out     dx, al
        inc     dx
        in      al, dx
        call    print_hex_byte
        mov     dx, codec_reloc_text
        call    print
        mov     dx, 0C24h
        in      al, dx
        call    print_hex_byte
        mov     dx, crlf
        call    print

        ; the MPU-98II
        mov     dx, mpu_text
        call    print
        mov     bx, 0C0D2h
        mov     cx, 16
.mpu:   mov     dx, bx
        in      al, dx
        cmp     al, 0FFh
        jne     .mpu_found
        add     bx, 400h
        loop    .mpu
        mov     dx, none_text
        call    print
        jmp     .mpu_done
.mpu_found:
        mov     ax, bx
        sub     ax, 2
        call    print_hex_word
        mov     dx, answer_text
        call    print
        mov     cx, 10000               ; ready for a command
.mpu_ready:
        mov     dx, bx
        in      al, dx
        test    al, 40h
        jz      .mpu_reset
        loop    .mpu_ready
.mpu_reset:
        mov     byte [seen], 0
        mov     al, 0FFh
        out     dx, al
        mov     cx, 10000
.mpu_wait:
        in      al, dx
        test    al, 80h
        jz      .mpu_answer
        loop    .mpu_wait
        mov     dx, none_text
        call    print
        jmp     .mpu_done
.mpu_answer:
        mov     cx, 1000                ; its request, which may come a little after
.mpu_request:
        cmp     byte [seen], 0
        jne     .mpu_asked
        loop    .mpu_request
.mpu_asked:
        sub     dx, 2
        in      al, dx
        call    print_hex_byte
        mov     dx, q_text
        call    print
        mov     al, [seen]
        xor     ah, ah
        call    print_number_keep
.mpu_done:
        mov     dx, crlf
        call    print

        cli
        MASK_BACK_SLAVE 13, masks13
        MASK_BACK_SLAVE 12, masks12
        MASK_BACK_SLAVE 10, masks10
        MASK_BACK mask3
        sti
        RESTORE_VECTOR 0Bh, old0b
        RESTORE_VECTOR 0Dh, old0d
        RESTORE_VECTOR 0Eh, old0e
        RESTORE_VECTOR 12h, old12
        RESTORE_VECTOR 14h, old14
        RESTORE_VECTOR 15h, old15

        ; the -14's switches
        mov     dx, b14_text
        call    print
        mov     dx, 8Eh
        in      al, dx
        call    print_hex_byte
        mov     dl, ' '
        mov     ah, 02h
        int     21h
        mov     dx, 18Eh
        in      al, dx
        call    print_hex_byte
        mov     dx, crlf
        call    print

        ; the AMD-98's first PSG
        mov     dx, amd_text
        call    print
        xor     al, al
        out     0D8h, al
        mov     al, 5Ah
        out     0DAh, al
        in      al, 0DAh
        call    print_hex_byte
        xor     al, al
        out     0DAh, al
        mov     dx, crlf
        call    print

        ; a note on the first OPN found: on the first channel of the second bank where the chip is an OPNA,
        ; with its extension turned on where A460h answers, else on the first channel
        mov     dx, [found]
        test    dx, dx
        jz      .quiet
        mov     [base], dx
        mov     al, 0FFh
        call    read_reg
        mov     dx, [found]
        mov     bl, 10h                 ; the key: slot 1 of channel 1
        cmp     al, 01h
        jne     .voice
        cmp     byte [80h], 0           ; with any argument the extension is left as it is
        jne     .extended
        mov     dx, BOARD_MODE
        in      al, dx
        cmp     al, 0FFh
        je      .extended
        or      al, 01h
        out     dx, al
.extended:
        mov     dx, [found]
        add     dx, 4
        mov     bl, 14h                 ; channel 4
.voice: mov     si, voice
.write: lodsw
        test    al, al
        jz      .key
        call    opn_at
        jmp     .write
.key:   mov     dx, [found]
        mov     al, 28h
        mov     ah, bl
        call    opn_at
        mov     dx, play_text
        call    print
        mov     ax, [found]
        call    print_hex_word_3
        mov     dx, fm_text
        call    print
        mov     dl, '1'
        test    bl, 04h
        jz      .first
        mov     dl, '4'
.first: mov     ah, 02h
        int     21h
        mov     dx, crlf
        call    print
.quiet:
        EXIT

; Timer A at its shortest, its flag polled: AL = 1 when the flag was clear before and rose after.
timer_polled:
        mov     dx, [base]
        mov     ax, 0FF24h
        call    opn_at
        mov     ax, 0325h
        call    opn_at
        mov     ax, (TIMER_STOP << 8) | TIMER_CONTROL
        call    opn_at
        in      al, dx
        test    al, 01h
        jnz     .before
        mov     ax, (TIMER_A_RUN << 8) | TIMER_CONTROL
        call    opn_at
        xor     cx, cx
.poll:  in      al, dx
        test    al, 01h
        jnz     .yes
        inc     cx
        cmp     cx, 100
        jb      .poll
.no:    mov     ax, (TIMER_STOP << 8) | TIMER_CONTROL
        call    opn_at
        xor     al, al
        ret
.before:
        mov     ax, (TIMER_STOP << 8) | TIMER_CONTROL
        call    opn_at
        mov     al, 2
        ret
.yes:
        mov     ax, (TIMER_STOP << 8) | TIMER_CONTROL
        call    opn_at
        mov     al, 1
        ret

; Timer A armed with interrupts on: AL = the level that its request came on, or 0.
timer_request:
        mov     byte [seen], 0
        mov     dx, [base]
        mov     ax, (TIMER_A_RUN << 8) | TIMER_CONTROL
        call    opn_at
        mov     cx, 20000
.wait:  cmp     byte [seen], 0
        jne     .done
        in      al, dx
        loop    .wait
.done:  call    stop_timer
        mov     al, [seen]
        ret

; AX as three hexadecimal digits.
print_hex_word_3:
        push    ax
        mov     al, ah
        call    print_hex_digit
        pop     ax
        jmp     print_hex_byte

print_number_keep:
        push    si
        call    print_number
        pop     si
        ret

        OPN_ROUTINES
        PRINT_ROUTINE
        PRINT_NUMBER_ROUTINE
        PRINT_HEX_ROUTINE

s_text          db      " S=$"
p_text          db      " P=$"
i_text          db      " I=$"
b_text          db      " B=$"
x_text          db      " X=$"
t_text          db      " T=$"
q_text          db      " Q=$"
j_text          db      " J=$"
id_text         db      "ID=$"
on_text         db      " ON=$"
ext_text        db      " EXT $"
codec_text      db      "CODEC V=$"
codec_id_text   db      " I12=$"
codec_reloc_text db     " RX=$"
mpu_text        db      "MPU $"
answer_text     db      " ANS=$"
none_text       db      "NONE$"
b14_text        db      "B14 $"
amd_text        db      "AMD $"
play_text       db      "PLAY $"
crlf            db      13, 10, "$"
fm_text         db      " FM$"
; A sine on slot 1 alone (algorithm 7, the others at their reset level), block 4, F-number 1038.
voice           db      0B0h, 07h, 30h, 01h, 40h, 00h, 50h, 1Fh, 60h, 00h, 70h, 00h, 80h, 0Fh
                db      0A4h, 24h, 0A0h, 0Eh, 0, 0
