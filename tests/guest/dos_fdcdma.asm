; Under DOS: a loader that reads DOS's own disk in A: through the floppy controller and DMA channel 2 itself,
; on the 1 MB interface: for each of the first CYLINDERS cylinders a SEEK, its interrupt and SENSE INTERRUPT
; STATUS, then a multi-track READ DATA of both sides (16 sectors of 1 KB) into a buffer on a 64 KB boundary,
; its interrupt and its seven result bytes. It prints SUM=<the bytes read, added up in 16 bits> BAD=<commands
; whose status was not a normal end, or whose interrupt did not come> and gives the controller back.

%include "dos.inc"

CYLINDERS       equ     6
TRACK_BYTES     equ     4000h           ; both sides of a cylinder

start:
        cld
        mov     ax, cs
        add     ax, 1000h
        and     ax, 0F000h
        add     ax, 1000h
        mov     [buffer_segment], ax
        FDC_TAKE_OVER old_vector, old_masks
        mov     si, specify
        call    send

.cylinder:
        mov     al, [cylinder]
        mov     [seek + 3], al
        mov     si, seek
        call    send
        call    await_or_count
        mov     si, sense
        call    send
        mov     di, answer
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
        call    await_or_count
        mov     di, answer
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

        FDC_GIVE_BACK old_vector, old_masks
        PRINT_COUNT sum_text, sum
        PRINT_COUNT bad_text, bad
        PRINT   crlf
        EXIT

; Channel 2 from the controller to the buffer, TRACK_BYTES of them.
setup_dma:
        mov     ax, [buffer_segment]
        mov     dx, ax
        shl     ax, 4
        shr     dx, 12
        DMA_TO_MEMORY 2, TRACK_BYTES
        ret

; Waits for the controller's interrupt; BAD counts one that did not come in about a second.
await_or_count:
        call    await_interrupt
        jnc     .came
        inc     word [bad]
.came:
        ret

        FDC_ROUTINES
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
