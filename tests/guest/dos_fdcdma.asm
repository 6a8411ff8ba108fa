; Under DOS: a loader that reads DOS's own disk in A: through the floppy controller and DMA channel 2 itself,
; on the 1 MB interface: for each of the first CYLINDERS cylinders a SEEK, its interrupt and SENSE INTERRUPT
; STATUS, then a multi-track READ DATA of both sides (16 sectors of 1 KB) into a buffer on a 64 KB boundary,
; its interrupt and its seven result bytes. It prints SUM=<the bytes read, added up in 16 bits> BAD=<commands
; whose status was not a normal end, or whose interrupt did not come> and gives the controller back.

%include "dos.inc"

FDC_STATUS      equ     90h
FDC_DATA        equ     92h
FDC_CONTROL     equ     94h
CONTROL_DMA     equ     10h
CYLINDERS       equ     6
TRACK_BYTES     equ     4000h           ; both sides of a cylinder

start:
        cld
        mov     ax, cs
        add     ax, 1000h
        and     ax, 0F000h
        add     ax, 1000h
        mov     [buffer_segment], ax
        cli
        HOOK_VECTOR 13h, on_interrupt, old_vector
        LET_IN_SLAVE 11, old_masks
        sti
        push    cs
        pop     es
        mov     al, CONTROL_DMA
        out     FDC_CONTROL, al
        mov     si, specify
        call    send

.cylinder:
        mov     al, [cylinder]
        mov     [seek + 3], al
        mov     si, seek
        call    send
        call    await_interrupt
        mov     si, sense
        call    send
        call    receive
        mov     al, [answer]
        and     al, 0C0h
        jz      .sought
        inc     word [bad]
.sought:
        mov     al, [cylinder]
        mov     [read + 3], al
        call    setup_dma
        mov     si, read
        call    send
        call    await_interrupt
        call    receive
        mov     al, [answer]
        and     al, 0C0h
        jz      .read
        inc     word [bad]
.read:
        push    ds
        mov     ds, [buffer_segment]
        xor     si, si
        mov     cx, TRACK_BYTES
        xor     ah, ah
        mov     bx, [cs:sum]
.add:
        lodsb
        add     bx, ax
        loop    .add
        pop     ds
        mov     [sum], bx
        inc     byte [cylinder]
        cmp     byte [cylinder], CYLINDERS
        jb      .cylinder

        cli
        MASK_BACK_SLAVE 11, old_masks
        sti
        RESTORE_VECTOR 13h, old_vector
        PRINT   sum_text
        mov     ax, [sum]
        call    print_number
        PRINT   bad_text
        mov     ax, [bad]
        call    print_number
        PRINT   crlf
        EXIT

; Channel 2 from the controller to the buffer, TRACK_BYTES of them.
setup_dma:
        mov     ax, [buffer_segment]
        mov     dx, ax
        shl     ax, 4
        shr     dx, 12
        push    ax
        mov     al, 06h                 ; mask channel 2
        out     15h, al
        out     19h, al                 ; the flip-flop: low byte first
        mov     al, 46h                 ; single transfers, device to memory, channel 2
        out     17h, al
        pop     ax
        out     09h, al
        mov     al, ah
        out     09h, al
        mov     al, dl
        out     23h, al
        mov     ax, TRACK_BYTES - 1
        out     0Bh, al
        mov     al, ah
        out     0Bh, al
        mov     al, 02h                 ; unmask channel 2
        out     15h, al
        ret

; Hands the controller the command at SI, whose first byte is its length.
send:
        lodsb
        xor     ch, ch
        mov     cl, al
.byte:
        in      al, FDC_STATUS
        and     al, 0C0h
        cmp     al, 80h
        jne     .byte
        lodsb
        out     FDC_DATA, al
        loop    .byte
        ret

; The result bytes to answer, for as long as the controller offers them.
receive:
        mov     di, answer
.byte:
        in      al, FDC_STATUS
        cmp     al, 0D0h
        jne     .done
        in      al, FDC_DATA
        stosb
        jmp     .byte
.done:
        ret

; Waits for the controller's interrupt; BAD counts one that did not come in about a second.
await_interrupt:
        mov     dx, 40
.outer:
        mov     cx, 0FFFFh
.inner:
        cmp     byte [interrupted], 0
        jne     .came
        loop    .inner
        dec     dx
        jnz     .outer
        inc     word [bad]
        ret
.came:
        mov     byte [interrupted], 0
        ret

on_interrupt:
        push    ax
        mov     byte [cs:interrupted], 1
        EOI_SLAVE
        pop     ax
        iret

        PRINT_NUMBER_ROUTINE

specify:        db      3, 03h, 0BFh, 32h
seek:           db      3, 0Fh, 00h, 0
sense:          db      1, 08h
read:           db      9, 0C6h, 00h, 0, 0, 1, 3, 8, 1Bh, 0FFh
sum_text:       db      "SUM=$"
bad_text:       db      " BAD=$"
crlf:           db      13, 10, "$"

cylinder:       db      0
interrupted:    db      0
sum:            dw      0
bad:            dw      0
buffer_segment: dw      0
old_vector:     dd      0
old_masks:      dw      0
answer:         times 16 db 0
