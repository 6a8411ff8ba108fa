; A game under DOS, as PC-98 games are made. It takes over the vertical sync (INT 0Ah) and draws one pass of
; its main loop into the hidden graphics page; the sync handler shows the finished page, sets that pass's
; colour 1 in the analog palette and re-arms. A pass paints 25 bands of 16 lines through the GRCG in TDW
; mode, stripes the lower half through it in RMW mode, and puts a 32x32 sprite at the place that the cursor
; keys (INT 18h AH=04h, group 7) moved it to, with the EGC when the BIOS says there is one, else with the
; GRCG. Music plays on timer B of the OPN at 188h (interrupt 12, INT 14h). After FRAMES syncs it puts the
; screen back for DOS (graphics off, 8 colours, colour 1 as the BIOS had it, the text on) and prints its
; counts.
; The record at 104h, for the test: "GAME", then words: the pass on show, syncs, passes drawn, music ticks,
; the sprite's x and y in the pass on show, syncs that found no pass ready, and a byte: 1 with the EGC.

%include "dos.inc"
%include "opn.inc"

        jmp     start
        nop

record:         db      "GAME"          ; 104h
shown:          dw      0               ; 108h
syncs:          dw      0               ; 10Ah
passes:         dw      0               ; 10Ch
ticks:          dw      0               ; 10Eh
shown_x:        dw      0               ; 110h
shown_y:        dw      0               ; 112h
missed:         dw      0               ; 114h
with_egc:       db      0               ; 116h
                db      0

FRAMES          equ     340
TIMER_B         equ     221
STEP            equ     3
SPRITE          equ     32

old0a:          dd      0
old14:          dd      0
old_master:     db      0
old_slave:      db      0
ready:          db      0               ; a pass waits to be shown
hidden:         db      1               ; the page that the loop draws on
pass:           dw      0               ; the pass being drawn
x:              dw      100
y:              dw      100
ready_x:        dw      0
ready_y:        dw      0
note:           db      0

; AH to register AL of the OPN.
opn:    push    dx
        mov     dx, OPN
        out     dx, al
        add     dx, 2
        xchg    al, ah
        out     dx, al
        xchg    al, ah
        pop     dx
        ret

; The sync: the finished pass goes on show with its colour 1.
on_sync:
        push    ax
        push    ds
        push    cs
        pop     ds
        inc     word [syncs]
        cmp     byte [ready], 0
        jne     .flip
        cmp     word [shown], 0         ; the first pass is not a miss
        je      .arm
        inc     word [missed]
        jmp     .arm
.flip:  mov     al, [hidden]
        out     0A4h, al
        xor     byte [hidden], 1
        mov     ax, [pass]
        mov     [shown], ax
        mov     ax, [ready_x]
        mov     [shown_x], ax
        mov     ax, [ready_y]
        mov     [shown_y], ax
        mov     al, 1                   ; colour 1: green = pass, red = pass / 16, blue = 15 - pass
        out     0A8h, al
        mov     al, [pass]
        and     al, 0Fh
        out     0AAh, al
        mov     al, [pass]
        shr     al, 4
        and     al, 0Fh
        out     0ACh, al
        mov     al, [pass]
        not     al
        and     al, 0Fh
        out     0AEh, al
        mov     byte [ready], 0
.arm:   out     64h, al
        mov     al, 20h
        out     00h, al
        pop     ds
        pop     ax
        iret

; Timer B of the music: a note on for 20 ticks, off for 20.
on_music:
        push    ax
        push    dx
        push    ds
        push    cs
        pop     ds
        mov     dx, OPN
        in      al, dx
        test    al, 02h
        jz      .eoi
        mov     ax, 2A27h               ; clear B, keep it going
        call    opn
        inc     word [ticks]
        inc     byte [note]
        cmp     byte [note], 20
        jne     .not_on
        mov     ax, 0F028h
        call    opn
.not_on:
        cmp     byte [note], 40
        jne     .eoi
        mov     byte [note], 0
        mov     ax, 0028h
        call    opn
.eoi:   mov     al, 20h
        out     08h, al
        out     00h, al
        pop     ds
        pop     dx
        pop     ax
        iret

start:  push    0
        pop     es
        test    byte [es:054Dh], 40h
        jz      .no_egc
        mov     byte [with_egc], 1
.no_egc:
        GRAPHICS_16
        PALETTE_RAMP

        mov     ax, 3027h               ; the music's timer B
        call    opn
        mov     ax, 07B0h               ; channel 1: one operator, full level
        call    opn
        mov     ax, 0130h
        call    opn
        mov     ax, 0040h
        call    opn
        mov     ax, 1F50h
        call    opn
        mov     ax, 0F80h
        call    opn
        mov     ax, (4 << 3 | 4) << 8 | 0A4h
        call    opn
        mov     ax, 0A0h | (1038 & 0FFh) << 8
        call    opn
        mov     ax, 26h | TIMER_B << 8
        call    opn
        mov     ax, 2A27h
        call    opn

        cli
        HOOK_VECTOR 0Ah, on_sync, old0a
        HOOK_VECTOR 14h, on_music, old14
        in      al, 02h
        mov     [old_master], al
        and     al, 7Bh                 ; the sync and the slave
        out     02h, al
        in      al, 0Ah
        mov     [old_slave], al
        and     al, 0EFh                ; request 12
        out     0Ah, al
        out     64h, al
        sti

main:   cmp     byte [ready], 0         ; the last pass is not on show yet
        jne     main
        cmp     word [syncs], FRAMES
        jae     finish
        inc     word [pass]
        call    move
        call    draw
        inc     word [passes]
        mov     ax, [x]
        mov     [ready_x], ax
        mov     ax, [y]
        mov     [ready_y], ax
        mov     byte [ready], 1
        jmp     main

; The cursor keys held move the sprite STEP dots a pass.
move:   mov     ax, 0407h
        int     18h
        test    ah, 08h                 ; left
        jz      .right
        sub     word [x], STEP
.right: test    ah, 10h
        jz      .up
        add     word [x], STEP
.up:    test    ah, 04h
        jz      .down
        sub     word [y], STEP
.down:  test    ah, 20h
        jz      .clamp
        add     word [y], STEP
.clamp: mov     ax, [x]
        call    clamp
        mov     [x], ax
        mov     ax, [y]
        call    clamp
        mov     [y], ax
        ret

clamp:  test    ax, ax
        jns     .low
        xor     ax, ax
.low:   cmp     ax, 360
        jbe     .ok
        mov     ax, 360
.ok:    ret

; The four tiles of colour AL (0-15) to the GRCG.
tiles:  push    cx
        mov     ah, al
        mov     cx, 4
.tile:  xor     al, al
        shr     ah, 1
        sbb     al, 0
        out     7Eh, al
        loop    .tile
        pop     cx
        ret

draw:   push    es
        mov     al, [hidden]
        out     0A6h, al
        push    0A800h
        pop     es
        xor     di, di
        xor     bx, bx                  ; band
.band:  mov     al, 80h                 ; TDW: band b in colour b + pass
        out     7Ch, al
        mov     al, bl
        add     al, [pass]
        and     al, 0Fh
        call    tiles
        mov     cx, 16 * 40
        rep stosw
        cmp     bx, 200 / 16
        jb      .next
        mov     al, 0C0h                ; RMW: the first 8 of each 16 dots in colour 3 pass + b + 5
        out     7Ch, al
        mov     al, [pass]
        imul    ax, ax, 3
        add     al, bl
        add     al, 5
        and     al, 0Fh
        call    tiles
        sub     di, 16 * 80
        mov     ax, 00FFh
        mov     cx, 16 * 40
        rep stosw
.next:  inc     bx
        cmp     bx, 25
        jb      .band
        mov     al, [pass]              ; the sprite in colour 8 + pass mod 8
        and     al, 07h
        or      al, 08h
        cmp     byte [with_egc], 0
        je      .grcg
        call    sprite_egc
        jmp     .done
.grcg:  call    sprite_grcg
.done:  xor     al, al
        out     7Ch, al
        pop     es
        ret

; The sprite through the EGC: CPU data shifted to the dot, the foreground colour where it is set.
sprite_egc:
        mov     bl, al
        mov     al, 80h
        out     7Ch, al
        mov     al, 07h
        out     6Ah, al
        mov     al, 05h
        out     6Ah, al
        mov     dx, 4A0h                ; every plane
        mov     ax, 0FFF0h
        out     dx, ax
        mov     dx, 4A2h
        mov     ax, 00FFh
        out     dx, ax
        mov     dx, 4A8h
        mov     ax, 0FFFFh
        out     dx, ax
        mov     dx, 4A2h                ; the pattern is the foreground colour
        mov     ax, 40FFh
        out     dx, ax
        mov     dx, 4A6h
        mov     al, bl
        xor     ah, ah
        out     dx, ax
        mov     dx, 4A4h                ; CPU data through the shifter, S.P | ~S.D
        mov     ax, 0CACh
        out     dx, ax
        mov     dx, 4ACh
        mov     ax, [x]
        and     ax, 0Fh
        shl     ax, 4
        out     dx, ax
        mov     dx, 4AEh
        mov     ax, SPRITE - 1
        out     dx, ax
        mov     cx, 2                   ; words a row
        test    word [x], 0Fh
        jz      .words
        inc     cx
.words: mov     si, cx
        mov     ax, [y]
        imul    di, ax, 80
        mov     ax, [x]
        shr     ax, 4
        shl     ax, 1
        add     di, ax
        mov     dx, SPRITE
.row:   mov     cx, si
        push    di
        mov     ax, 0FFFFh
        rep stosw
        pop     di
        add     di, 80
        dec     dx
        jnz     .row
        mov     al, 04h
        out     6Ah, al
        mov     al, 06h
        out     6Ah, al
        ret

; The sprite through the GRCG in RMW mode, a byte at a time with the edges masked.
sprite_grcg:
        mov     ah, al
        mov     al, 0C0h
        out     7Ch, al
        mov     al, ah
        call    tiles
        mov     cx, [x]
        and     cl, 7
        mov     bl, 0FFh
        shr     bl, cl                  ; the first byte
        mov     bh, 0FFh
        shr     bh, cl
        not     bh                      ; the fifth: the dots that the first left out
        mov     ax, [y]
        imul    di, ax, 80
        mov     ax, [x]
        shr     ax, 3
        add     di, ax
        mov     dx, SPRITE
.row:   push    di
        mov     al, bl
        stosb
        mov     al, 0FFh
        stosb
        stosb
        stosb
        mov     al, bh
        stosb
        pop     di
        add     di, 80
        dec     dx
        jnz     .row
        ret

finish: cli
        mov     al, [old_master]
        out     02h, al
        mov     al, [old_slave]
        out     0Ah, al
        mov     ax, 3027h               ; music off
        call    opn
        mov     ax, 0028h
        call    opn
        RESTORE_VECTOR 0Ah, old0a
        RESTORE_VECTOR 14h, old14
        sti
.flush: mov     ah, 05h                 ; the keys that the loop did not read
        int     18h
        test    bh, bh
        jnz     .flush
        xor     al, al
        out     0A4h, al
        out     0A6h, al
        call    palette_back
        SCREEN_BACK
        PRINT   counts
        mov     ax, [syncs]
        call    print_number
        PRINT   passes_text
        mov     ax, [passes]
        call    print_number
        PRINT   missed_text
        mov     ax, [missed]
        call    print_number
        PRINT   ticks_text
        mov     ax, [ticks]
        call    print_number
        PRINT   end_text
        EXIT

        PRINT_NUMBER_ROUTINE
        PALETTE_BACK_ROUTINE

counts:         db      "SYNCS=$"
passes_text:    db      " PASSES=$"
missed_text:    db      " MISSED=$"
ticks_text:     db      " TICKS=$"
end_text:       db      13, 10, "$"
