; A DOS program that drives the floppy controller itself, as a game's loader does: the 1 MB interface's ports,
; DMA channel 2 and request 11, bypassing the disk BIOS. It runs the commands of its table on B: and A:, each
; read by DMA into a buffer that begins on a 64 KB boundary above the program, and prints a line for each:
; the command's name and the bytes that the controller answered, in hexadecimal (for a seek, those of SENSE
; INTERRUPT STATUS). Then it prints "CHANGE B", waits for the disk in B: to go and another to come, and prints
; what SENSE INTERRUPT STATUS and SENSE DRIVE STATUS said each time. Last it gives the drive back and writes
; what the reads brought to A:\READ.BIN: the buffer's first 8 KB and the 2 KB from 1 KB below its next 64 KB
; boundary on.

%include "dos.inc"


; The kinds of command.
RESULT          equ     0               ; ends with an interrupt and seven result bytes
SEEKING         equ     1               ; ends with an interrupt that SENSE INTERRUPT STATUS answers
AT_ONCE         equ     2               ; answers at once, without an interrupt
SILENT          equ     3               ; has no result phase

FIRST_PART      equ     2000h           ; bytes of the buffer that the file keeps
ACROSS          equ     0FC00h          ; where the read across the 64 KB boundary begins
ACROSS_BYTES    equ     800h

; STEP name, kind, DMA bytes (0: none), where in the buffer, the command's bytes.
%macro STEP 5-*
%xdefine STEP_NAME %1
        db      %2
        dw      %3
        dd      %4
        db      %0 - 4
%rotate 4
%rep %0 - 4
        db      %1
%rotate 1
%endrep
        db      STEP_NAME, '$'
%endmacro

start:
        cld
        ; The buffer: the first 64 KB boundary at least 64 KB above the program.
        mov     ax, cs
        add     ax, 1000h
        and     ax, 0F000h
        add     ax, 1000h
        mov     [buffer_segment], ax
        push    es
        mov     es, ax
        xor     di, di
        xor     ax, ax
        mov     cx, 8000h
        rep     stosw
        mov     ax, es
        add     ax, 1000h
        mov     es, ax
        xor     di, di
        xor     ax, ax
        mov     cx, 200h
        rep     stosw
        pop     es

        FDC_TAKE_OVER old_vector, old_masks

        mov     si, steps
.step:
        cmp     byte [si], 0FFh
        je      .steps_done
        call    run_step
        jmp     .step
.steps_done:
        call    await_change

        FDC_GIVE_BACK old_vector, old_masks
        call    write_file
        PRINT   done_text
        EXIT

; Runs the step at SI and prints its line; SI moves on to the next.
run_step:
        lodsb
        mov     [kind], al
        lodsw
        mov     [dma_bytes], ax
        lodsw
        mov     [dma_offset], ax
        lodsw
        mov     [dma_offset + 2], ax
        cmp     word [dma_bytes], 0
        je      .no_dma
        call    setup_dma
.no_dma:
        mov     byte [interrupted], 0
        mov     byte [timed_out], 0
        call    send
        push    si
        mov     di, answer
        mov     al, [kind]
        cmp     al, SILENT
        je      .answered
        cmp     al, AT_ONCE
        je      .receive
        call    await_interrupt
        jnc     .came
        mov     byte [timed_out], 1
        jmp     .answered
.came:
        cmp     byte [kind], SEEKING
        jne     .receive
        call    sense_interrupt
        jmp     .answered
.receive:
        call    receive
.answered:
        pop     si
        mov     dx, si                  ; the name
        call    print
.skip_name:
        lodsb
        cmp     al, '$'
        jne     .skip_name
        jmp     print_answer

; Channel 2 to memory, for the bytes at dma_bytes, at dma_offset into the buffer.
setup_dma:
        push    ax
        push    dx
        mov     ax, [buffer_segment]
        mov     dx, ax
        shl     ax, 4
        shr     dx, 12
        add     ax, [dma_offset]
        adc     dl, [dma_offset + 2]
        DMA_TO_MEMORY 2, [dma_bytes]
        pop     dx
        pop     ax
        ret

sense_interrupt:
        push    si
        mov     si, sense_command
        call    send
        pop     si
        jmp     receive

; The bytes from answer up to DI in hexadecimal, after the name, and the end of the line.
print_answer:
        push    si
        mov     si, answer
.byte:
        cmp     si, di
        jae     .done
        lodsb
        push    ax
        mov     dl, ' '
        mov     ah, 02h
        int     21h
        pop     ax
        call    print_hex_byte
        jmp     .byte
.done:
        cmp     byte [timed_out], 0
        je      .end
        mov     dx, timeout_line
        call    print
.end:
        mov     dx, crlf
        call    print
        pop     si
        ret

; The disk in B: goes and another comes, as a loader's "insert disk 2" has it.
await_change:
        mov     byte [interrupted], 0
        PRINT   change_text
        mov     bx, 2
.each:
        mov     di, answer
        mov     cx, 8                   ; up to eight seconds for each
.wait:
        push    cx
        call    await_interrupt
        pop     cx
        jnc     .came
        loop    .wait
        PRINT   timeout_line
        PRINT   crlf
        ret
.came:
        mov     byte [timed_out], 0
        call    sense_interrupt
        push    si
        mov     si, drive_status_b
        call    send
        pop     si
        call    receive
        PRINT   ready_text
        call    print_answer
        dec     bx
        jnz     .each
        ret

write_file:
        mov     dx, file_name
        xor     cx, cx
        mov     ah, 3Ch
        int     21h
        jc      .failed
        mov     bx, ax
        push    ds
        mov     ds, [cs:buffer_segment]
        xor     dx, dx
        mov     cx, FIRST_PART
        mov     ah, 40h
        int     21h
        mov     ax, ds
        add     ax, ACROSS >> 4
        mov     ds, ax
        xor     dx, dx
        mov     cx, ACROSS_BYTES
        mov     ah, 40h
        int     21h
        pop     ds
        mov     ah, 3Eh
        int     21h
        ret
.failed:
        PRINT   failed_text
        ret

        FDC_ROUTINES
        PRINT_ROUTINE
        PRINT_HEX_ROUTINE

steps:
        STEP    "SPECIFY", SILENT, 0, 0, 03h, 0BFh, 32h
        STEP    "RCAL", SEEKING, 0, 0, 07h, 01h
        STEP    "SEEK", SEEKING, 0, 0, 0Fh, 01h, 3
        STEP    "SDS", AT_ONCE, 0, 0, 04h, 01h
        STEP    "RID", RESULT, 0, 0, 4Ah, 01h
        STEP    "READ", RESULT, 0C00h, 0, 46h, 01h, 2Ah, 07h, 0F1h, 3, 0F4h, 1Bh, 0FFh
        STEP    "BADN", RESULT, 0, 0, 46h, 01h, 2Ah, 07h, 0F1h, 2, 0F4h, 1Bh, 0FFh
        STEP    "FMID", RESULT, 0, 0, 06h, 01h, 2Ah, 07h, 0F1h, 3, 0F4h, 1Bh, 0FFh
        STEP    "FM", RESULT, 80h, 0C00h, 06h, 01h, 3, 0, 1, 0, 1, 1Bh, 0FFh
        STEP    "FAR", SEEKING, 0, 0, 0Fh, 01h, 90
        STEP    "RIDF", RESULT, 0, 0, 4Ah, 01h
        STEP    "RDF", RESULT, 0, 0, 46h, 01h, 90, 0, 1, 3, 1, 1Bh, 0FFh
        STEP    "BACK", SEEKING, 0, 0, 0Fh, 01h, 3
        STEP    "ACRS", RESULT, ACROSS_BYTES, ACROSS, 46h, 01h, 2Ah, 07h, 0F3h, 3, 0F4h, 1Bh, 0FFh
        STEP    "SKA", SEEKING, 0, 0, 0Fh, 00h, 2
        STEP    "MT", RESULT, 1000h, 1000h, 0C6h, 00h, 2, 0, 7, 3, 8, 1Bh, 0FFh
        db      0FFh

sense_command:  db      1, 08h
drive_status_b: db      2, 04h, 01h
file_name:      db      "READ.BIN", 0
timeout_line:   db      " TIMEOUT$"
change_text:    db      "CHANGE B", 13, 10, "$"
ready_text:     db      "SIS SDS$"
failed_text:    db      "NO FILE", 13, 10, "$"
done_text:      db      "DONE"
crlf:           db      13, 10, "$"

kind:           db      0
interrupted:    db      0
timed_out:      db      0
dma_bytes:      dw      0
dma_offset:     dd      0
buffer_segment: dw      0
old_vector:     dd      0
old_masks:      dw      0
answer:         times 16 db 0
