; DOS at work on a floppy while interrupts run. The timer ticks at 100 Hz through the BIOS's interval (INT 08h
; is hooked and goes on to the BIOS), the keyboard through INT 09h (hooked, on to the BIOS), and the loop moves
; four sectors at a time across the two heads of a cylinder of the 2HD disk in drive 0, both ways: written by
; INT 1Bh and read back by a driver of its own (DMA channel 2 into the last 4 KB below a 64 KB boundary, and
; its interrupt on INT 13h), then written by the driver and read back by INT 1Bh. The driver's handler lets
; the timer in before it ends its interrupt at both controllers. Keys are taken through INT 18h as they come.
;
; Results (words): 0 ticks, 2 keyboard interrupts, 4 the driver's interrupts, 6 interrupts for the BIOS,
; 8 rounds done, 10 rounds whose driver read differed, 12 rounds whose BIOS read differed, 14 BIOS calls that
; failed, 16 driver commands whose result was wrong, 18 rounds that wrote past the boundary, 20 keys read,
; 22 rounds without the channel's terminal count, 24 commands whose interrupt did not come once;
; bytes 32-38 the first wrong result.

%include "guest.inc"

ticks           equ     results
key_irqs        equ     results + 2
own_irqs        equ     results + 4
bios_irqs       equ     results + 6
rounds          equ     results + 8
own_bad_data    equ     results + 10
bios_bad_data   equ     results + 12
bios_errors     equ     results + 14
bad_results     equ     results + 16
overruns        equ     results + 18
keys_read       equ     results + 20
no_tc           equ     results + 22
irq_faults      equ     results + 24
first_bad       equ     results + 32

fdc_status      equ     90h
fdc_data        equ     92h
fdc_control     equ     94h
bytes           equ     4096
dma_bank        equ     2               ; the driver's buffer: 2F000h-2FFFFh, the boundary at 30000h
dma_offset      equ     0F000h
bios_segment    equ     4000h           ; INT 1Bh's buffer

        cld
        HOOK_VECTOR 08h, on_tick, old_timer   ; the timer, the keyboard and the controller go on to the BIOS
        HOOK_VECTOR 09h, on_key, old_key
        HOOK_VECTOR 13h, on_fdc, old_fdc

        push    cs                      ; an interval of ten minutes in ticks of 10 ms
        pop     es
        mov     bx, on_interval
        mov     cx, 0FFFFh
        mov     ah, 02h
        int     1Ch
        sti
        OUTB    fdc_control, 10h        ; DMA mode, as the BIOS leaves it

round:  mov     ax, [rounds]            ; cylinder 1 + 2 x (round mod 37)
        xor     dx, dx
        mov     cx, 37
        div     cx
        shl     dx, 1
        inc     dx
        mov     [cylinder], dl

        ; INT 1Bh writes sectors 7 and 8 of head 0 and 1 and 2 of head 1; the driver reads them back.
        push    bios_segment
        pop     es
        xor     di, di
        mov     ah, 0
        call    fill
        mov     ax, 0D590h              ; MT, MFM, seek, write; 2HD unit 0
        mov     dx, 0007h
        call    bios
        call    own_seek
        mov     byte [command], 0C6h    ; MT, MFM, read
        mov     byte [command_r], 7
        mov     byte [dma_mode], 46h
        call    own_transfer
        push    dma_bank << 12
        pop     es
        mov     di, dma_offset
        mov     ah, 0
        call    compare
        jz      .read_ok
        inc     word [own_bad_data]
.read_ok:

        ; The driver writes sector 8 of head 0 and 1 to 3 of head 1 on the next cylinder; INT 1Bh reads them.
        inc     byte [cylinder]
        push    dma_bank << 12
        pop     es
        mov     di, dma_offset
        mov     ah, 5Ah
        call    fill
        call    own_seek
        mov     byte [command], 0C5h    ; MT, MFM, write
        mov     byte [command_r], 8
        mov     byte [dma_mode], 4Ah
        call    own_transfer
        push    bios_segment
        pop     es
        xor     di, di
        mov     cx, bytes / 2
        xor     ax, ax
        rep stosw
        mov     ax, 0D690h              ; MT, MFM, seek, read
        mov     dx, 0008h
        call    bios
        push    bios_segment
        pop     es
        xor     di, di
        mov     ah, 5Ah
        call    compare
        jz      .write_ok
        inc     word [bios_bad_data]
.write_ok:

.keys:  mov     ah, 01h
        int     18h
        test    bh, bh
        jz      .no_key
        mov     ah, 00h
        int     18h
        inc     word [keys_read]
        jmp     .keys
.no_key:
        inc     word [rounds]
        jmp     round

; INT 1Bh with AX, DX (head, sector), the cylinder and 4 KB at bios_segment:0.
bios:   push    es
        push    bios_segment
        pop     es
        xor     bp, bp
        mov     bx, bytes
        mov     cl, [cylinder]
        mov     ch, 3
        int     1Bh
        pop     es
        jnc     .ok
        inc     word [bios_errors]
.ok:    ret

; The pattern of the round, XOR AH, into ES:DI.
fill:   mov     cx, bytes
        mov     bx, [rounds]
.byte:  mov     al, cl
        add     al, bl
        xor     al, ch
        xor     al, ah
        stosb
        loop    .byte
        ret

; ZF when ES:DI holds the pattern of the round, XOR AH.
compare:
        mov     cx, bytes
        mov     bx, [rounds]
.byte:  mov     al, cl
        add     al, bl
        xor     al, ch
        xor     al, ah
        scasb
        jne     .end
        loop    .byte
.end:   ret

; SEEK to the cylinder, and SENSE INTERRUPT STATUS once its interrupt has come.
own_seek:
        mov     al, [cylinder]
        mov     [seek + 3], al
        mov     si, seek
        call    command_and_wait
        mov     si, sense
        call    send
        call    receive
        cmp     byte [result], 20h
        jne     .bad
        mov     al, [cylinder]
        cmp     [result + 1], al
        je      .ok
.bad:   call    note_bad
.ok:    ret

; READ or WRITE of four sectors by DMA, from sector command_r of head 0.
own_transfer:
        push    es                      ; the first byte beyond the boundary must stay as it is
        push    3000h
        pop     es
        mov     byte [es:0], 0A5h
        pop     es
        mov     al, [cylinder]
        mov     [command_c], al
        OUTB    19h, 0
        mov     al, [dma_mode]
        out     17h, al
        OUTB    09h, dma_offset & 0FFh
        OUTB    09h, dma_offset >> 8
        OUTB    23h, dma_bank
        OUTB    0Bh, (bytes - 1) & 0FFh
        OUTB    0Bh, (bytes - 1) >> 8
        OUTB    15h, 2
        mov     si, command_length
        call    command_and_wait
        in      al, 11h
        test    al, 04h
        jnz     .tc
        inc     word [no_tc]
.tc:    call    receive
        push    es
        push    3000h
        pop     es
        cmp     byte [es:0], 0A5h
        pop     es
        je      .inside
        inc     word [overruns]
.inside:
        ; Four sectors from R on head 0 of an eight-sector track end on head 1, at the sector after the last.
        mov     al, [command_r]
        sub     al, 8 - 3 - 1
        mov     ah, [cylinder]
        cmp     word [result], 0004h
        jne     .bad
        cmp     byte [result + 2], 0
        jne     .bad
        cmp     [result + 3], ah
        jne     .bad
        cmp     byte [result + 4], 1
        jne     .bad
        cmp     [result + 5], al
        jne     .bad
        cmp     byte [result + 6], 3
        je      .ok
.bad:   call    note_bad
.ok:    ret

note_bad:
        inc     word [bad_results]
        cmp     word [bad_results], 1
        jne     .kept
        push    si
        push    di
        push    es
        push    ds
        pop     es
        mov     si, result
        mov     di, first_bad
        mov     cx, 7
        rep movsb
        pop     es
        pop     di
        pop     si
.kept:  ret

; Sends the command at SI and waits for its interrupt, which must come once.
command_and_wait:
        mov     ax, [own_irqs]
        mov     [irqs_before], ax
        mov     byte [own_done], 0
        mov     byte [own_busy], 1
        call    send
.wait:  cmp     byte [own_done], 0
        je      .wait
        mov     cx, 2000                ; a second interrupt would come meanwhile
.more:  loop    .more
        mov     byte [own_busy], 0
        mov     ax, [own_irqs]
        sub     ax, [irqs_before]
        cmp     ax, 1
        je      .once
        inc     word [irq_faults]
.once:  ret

        FDC_SEND_ROUTINE

receive:
        push    di
        mov     di, result
.byte:  in      al, fdc_status
        and     al, 0D0h
        cmp     al, 0D0h
        jne     .end
        in      al, fdc_data
        mov     [di], al
        inc     di
        jmp     .byte
.end:   pop     di
        ret

on_tick:
        inc     word [cs:ticks]
        jmp     far [cs:old_timer]

on_key:
        inc     word [cs:key_irqs]
        jmp     far [cs:old_key]

on_interval:
        iret

; The driver's interrupt; any other goes on to the BIOS, for INT 1Bh. The timer may come in meanwhile.
on_fdc:
        cmp     byte [cs:own_busy], 0
        jne     .own
        inc     word [cs:bios_irqs]
        jmp     far [cs:old_fdc]
.own:   push    ax
        push    cx
        inc     word [cs:own_irqs]
        mov     byte [cs:own_done], 1
        sti
        mov     cx, 300
.work:  loop    .work
        cli
        END_SLAVE_INTERRUPT
        pop     cx
        pop     ax
        iret

old_timer:      dd      0
old_key:        dd      0
old_fdc:        dd      0
own_busy:       db      0
own_done:       db      0
irqs_before:    dw      0
cylinder:       db      0
dma_mode:       db      0
result:         times 8 db 0
seek:           db      3, 0Fh, 0, 0
sense:          db      1, 08h
command_length: db      9
command:        db      0
                db      0               ; unit 0, head 0
command_c:      db      0
                db      0
command_r:      db      0
                db      3, 8, 35h, 0FFh
