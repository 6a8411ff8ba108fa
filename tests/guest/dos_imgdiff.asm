; A DOS program whose work on a disk must come out the same whatever image holds the disk.
;
;   IMGDIFF S d   on drive d: creates SMALL.TXT, fills the disk with FILL.DAT in blocks of 4 KB, reads it
;                 back and compares it, deletes SMALL.TXT and writes LAST.TXT into the room it left; prints
;                 what it wrote, what differed and the free space, and the disk BIOS calls that DOS made:
;                 how many, and a sum of the registers that went in and the status that came out of each
;   IMGDIFF T     formats cylinder 76, head 1 of the 2HD disk in B: through the disk BIOS, its IDs 1 to 8 of
;                 1 KB filled with E5h, and reads the track back: the statuses and the sum of its bytes
;   IMGDIFF H     formats the last track of the first hard disk, of 20 cylinders, 8 heads and 33 sectors,
;                 through the disk BIOS, and reads 32 of its sectors of 256 bytes back in the same way
;
; Byte j of block k of FILL.DAT is (j AND FFh) XOR (j >> 8) XOR k, k counted from 0 in its low byte.

%include "dos.inc"

BLOCK      equ 4096
SMALL_SIZE equ 1000
LAST_SIZE  equ 100

start:
        cld
        MODE_AND_PATH mode, path
        mov     al, [mode]
        cmp     al, 'S'
        je      session
        cmp     al, 'T'
        je      format
        cmp     al, 'H'
        je      format_hard
        mov     dx, msg_usage
        jmp     finish

; S ---------------------------------------------------------------------------------------------------

session:
        HOOK_VECTOR 1Bh, disk_bios, old_disk_bios
        push    cs
        pop     es
        mov     si, [path]
        mov     al, [si]
        mov     [small_name], al
        mov     [fill_name], al
        mov     [last_name], al

        CREATE_AND_WRITE small_name, text, SMALL_SIZE, failed_small
        cmp     ax, SMALL_SIZE
        jne     failed_small
        mov     ah, 3Eh
        int     21h

        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, fill_name
        int     21h
        jc      failed_fill
        mov     [handle], ax
.block:
        mov     ax, [blocks]
        mov     [block], ax
        call    make_block
        mov     ah, 40h
        mov     bx, [handle]
        mov     cx, BLOCK
        mov     dx, buffer
        int     21h
        jc      failed_fill
        mov     [written_last], ax
        add     [written], ax
        adc     word [written + 2], 0
        cmp     ax, BLOCK
        jne     .full
        inc     word [blocks]
        jmp     .block
.full:
        mov     ah, 3Eh
        mov     bx, [handle]
        int     21h
        jc      failed_fill

        ; Every block back, as it was written.
        mov     ax, 3D00h
        mov     dx, fill_name
        int     21h
        jc      failed_read
        mov     [handle], ax
        mov     word [block], 0
.compare:
        mov     ah, 3Fh
        mov     bx, [handle]
        mov     cx, BLOCK
        mov     dx, copy
        int     21h
        jc      failed_read
        test    ax, ax
        jz      .compared
        mov     cx, ax
        call    make_block
        mov     si, buffer
        mov     di, copy
        repe    cmpsb
        je      .same
        inc     word [bad]
.same:
        inc     word [block]
        jmp     .compare
.compared:
        mov     ah, 3Eh
        mov     bx, [handle]
        int     21h

        mov     ah, 41h
        mov     dx, small_name
        int     21h
        jc      failed_delete
        CREATE_AND_WRITE last_name, text, LAST_SIZE, failed_last
        cmp     ax, LAST_SIZE
        jne     failed_last
        mov     ah, 3Eh
        int     21h

        mov     ah, 36h
        mov     dl, [small_name]
        sub     dl, 'A' - 1
        int     21h
        mov     [free], bx
        mov     [per_cluster], ax
        mov     [sector_size], cx
        RESTORE_VECTOR 1Bh, old_disk_bios

        PRINT   msg_written
        mov     ax, [written + 2]
        call    print_hex_word
        mov     ax, [written]
        call    print_hex_word
        PRINT_COUNT msg_blocks, blocks
        PRINT_COUNT msg_bad, bad
        PRINT_COUNT msg_free, free
        PRINT_COUNT msg_spc, per_cluster
        PRINT_COUNT msg_bps, sector_size
        PRINT_COUNT msg_calls, calls
        PRINT   msg_trace
        mov     ax, [cs:trace]
        call    print_hex_word
        PRINT   crlf
        EXIT

; Each call of the disk BIOS, counted and added into the trace: AX, BX, CX and DX as they went in, and AX
; and the carry as they came out.
disk_bios:
        inc     word [cs:calls]
        call    .add
        xchg    ax, bx
        call    .add
        xchg    ax, bx
        xchg    ax, cx
        call    .add
        xchg    ax, cx
        xchg    ax, dx
        call    .add
        xchg    ax, dx
        pushf
        call    far [cs:old_disk_bios]
        pushf
        call    .add
        adc     word [cs:trace], 0
        popf
        retf    2
.add:
        rol     word [cs:trace], 3
        xor     [cs:trace], ax
        ret

; Block [block] of FILL.DAT at `buffer`. Changes AX, BX and DI.
make_block:
        push    cx
        mov     di, buffer
        xor     bx, bx
.byte:
        mov     al, bl
        xor     al, bh
        xor     al, [block]
        stosb
        inc     bx
        cmp     bx, BLOCK
        jb      .byte
        pop     cx
        ret

failed_small:
        mov     dx, msg_small
        jmp     fail_code
failed_fill:
        mov     dx, msg_fill
        jmp     fail_code
failed_read:
        mov     dx, msg_read
        jmp     fail_code
failed_delete:
        mov     dx, msg_delete
        jmp     fail_code
failed_last:
        mov     dx, msg_last
        jmp     fail_code

; T ---------------------------------------------------------------------------------------------------

format:
        mov     di, ids
        mov     cl, 1
.id:
        mov     al, 76
        stosb
        mov     al, 1
        stosb
        mov     al, cl
        stosb
        mov     al, 3
        stosb
        inc     cl
        cmp     cl, 8
        jbe     .id
        mov     ax, 5D91h               ; MFM, seek, format; 2HD unit 1
        mov     bx, 8 * 4
        mov     cx, 034Ch               ; N 3, cylinder 76
        mov     dx, 01E5h               ; head 1, fill E5h
        mov     bp, ids
        int     1Bh
        mov     [format_status], ah
        mov     ax, 5691h               ; MFM, seek, read
        mov     bx, 8 * 1024
        mov     cx, 034Ch
        mov     dx, 0101h
        mov     bp, copy
        int     1Bh
        mov     [read_status], ah
        jmp     report

format_hard:
        mov     ax, 0D00h               ; format; the first SASI disk, by sector number
        mov     cx, 20 * 8 * 33 - 33    ; the last track
        xor     dl, dl
        int     1Bh
        mov     [format_status], ah
        mov     ax, 0600h               ; read
        mov     bx, 32 * 256
        mov     cx, 20 * 8 * 33 - 33
        xor     dl, dl
        mov     bp, copy
        int     1Bh
        mov     [read_status], ah

report:
        mov     si, copy
        mov     cx, 8 * 1024
        xor     bx, bx
.sum:
        lodsb
        xor     ah, ah
        add     bx, ax
        loop    .sum
        mov     [sum], bx
        mov     ah, 0Dh                 ; DOS is to read the disk afresh
        int     21h
        PRINT   msg_format
        mov     al, [format_status]
        call    print_hex_byte
        PRINT   msg_read_status
        mov     al, [read_status]
        call    print_hex_byte
        PRINT   msg_sum
        mov     ax, [sum]
        call    print_hex_word
        PRINT   crlf
        EXIT

        PRINT_ROUTINE
        PRINT_NUMBER_ROUTINE
        PRINT_HEX_ROUTINE
        FAIL_ROUTINE

msg_usage:      db      "IMGDIFF S d: | T | H", 13, 10, "$"
msg_small:      db      "SMALL FAILED $"
msg_fill:       db      "FILL FAILED $"
msg_read:       db      "READ FAILED $"
msg_delete:     db      "DELETE FAILED $"
msg_last:       db      "LAST FAILED $"
msg_written:    db      "WRITTEN=$"
msg_blocks:     db      " BLOCKS=$"
msg_bad:        db      " BAD=$"
msg_free:       db      " FREE=$"
msg_spc:        db      " SPC=$"
msg_bps:        db      " BPS=$"
msg_calls:      db      " CALLS=$"
msg_trace:      db      " TRACE=$"
msg_format:     db      "FORMAT=$"
msg_read_status: db     " READ=$"
msg_sum:        db      " SUM=$"
crlf:           db      13, 10, "$"

small_name:     db      "?:\SMALL.TXT", 0
fill_name:      db      "?:\FILL.DAT", 0
last_name:      db      "?:\LAST.TXT", 0
text:           times SMALL_SIZE / 10 db "0123456789"

mode:           db      0
path:           dw      0
handle:         dw      0
written:        dd      0
written_last:   dw      0
blocks:         dw      0
block:          dw      0
bad:            dw      0
free:           dw      0
per_cluster:    dw      0
sector_size:    dw      0
format_status:  db      0
read_status:    db      0
sum:            dw      0
old_disk_bios:  dd      0
calls:          dw      0
trace:          dw      0

ids:            times 8 * 4 db 0
                align   16
buffer:         times BLOCK db 0
copy:           times 8 * 1024 db 0
