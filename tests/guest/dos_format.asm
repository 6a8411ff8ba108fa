; A DOS program that does what FORMAT and disk utilities do to the floppy in B:, through the disk BIOS alone.
;
;   DFMT H   formats B: as a 2HD disk (77 cylinders, 8 sectors of 1 KB), verifying each track, and writes
;            its boot sector, FATs and root directory
;   DFMT D   the same as a 2DD disk (80 cylinders, 9 sectors of 512 bytes)
;   DFMT M   the same as a 1.44 MB disk (80 cylinders, 18 sectors of 512 bytes)
;   DFMT C   copies the 2HD disk in A: to B: track by track, formatting each track of B: first
;   DFMT P   reads cylinder 1 of B: as a copy-protected game's loader does, and prints what each call gave
;
; It prints "DONE" when all went well, or "ERR", the AH of the failing call and where it was.

%include "dos.inc"

UNIT_A  equ     90h             ; 1 MB interface, high density
UNIT_B  equ     91h
BPB_SIZE equ    19              ; from bytes per sector to hidden sectors

start:
        cld
        FIRST_LETTER
        and     al, 0DFh
        cmp     al, 'H'
        je      format_2hd
        cmp     al, 'D'
        je      format_2dd
        cmp     al, 'M'
        je      format_144
        cmp     al, 'C'
        je      copy_disk
        cmp     al, 'P'
        je      protected
        PRINT   msg_usage
        EXIT

; The disk BIOS, with AH and the registers as given: stops the program on a status that is an error (the
; carry must say the same). Changes AX.
bios:
        mov     [last_call], ah
        int     1Bh
        pushf
        mov     [last_status], ah
        popf
        jc      .error
        cmp     ah, 20h
        jae     .carry_wrong
        ret
.carry_wrong:
        mov     byte [last_status], 0EEh
.error:
        PRINT   msg_err
        mov     al, [last_status]
        call    print_hex_byte
        PRINT   msg_call
        mov     al, [last_call]
        call    print_hex_byte
        PRINT   msg_cylinder
        mov     al, [cylinder]
        call    print_hex_byte
        PRINT   msg_head
        mov     al, [head]
        call    print_hex_byte
        PRINT   crlf
        mov     ax, 4C01h
        int     21h

; Formatting -------------------------------------------------------------------------------------------

format_2hd:
        mov     si, shape_2hd
        jmp     format_disk
format_2dd:
        mov     si, shape_2dd
        jmp     format_disk
format_144:
        mov     si, shape_144
format_disk:
        mov     di, shape
        mov     cx, SHAPE_SIZE
        rep     movsb

        mov     al, [device]
        mov     ah, 04h                 ; sense
        int     1Bh
        mov     [sense], ah
        mov     ah, 07h                 ; recalibrate
        mov     al, [device]
        call    bios

        mov     byte [cylinder], 0
.cylinder:
        mov     byte [head], 0
.head:
        call    format_track
        inc     byte [head]
        cmp     byte [head], 2
        jb      .head
        inc     byte [cylinder]
        mov     al, [cylinder]
        cmp     al, [cylinders]
        jb      .cylinder

        ; The first ID of cylinder 0, head 1, as a READ ID finds it after the head has moved there.
        mov     ax, 4A00h | UNIT_B      ; MFM, seek, read ID; AL set below
        mov     al, [device]
        or      ah, 10h
        xor     cl, cl
        mov     dh, 1
        mov     byte [cylinder], 0
        mov     byte [head], 1
        call    bios
        mov     [first_id], cx
        mov     [first_id + 2], dx

        call    system_area
        mov     ax, 0D500h              ; multi-track, MFM, seek, write
        mov     al, [device]
        mov     bx, [system_bytes]
        mov     ch, [length_code]
        xor     cl, cl
        xor     dh, dh
        mov     dl, 1
        mov     bp, system
        mov     byte [cylinder], 0
        mov     byte [head], 0
        call    bios

        mov     ah, 0Dh                 ; DOS is to read the new disk afresh
        int     21h

        PRINT   msg_sense
        mov     al, [sense]
        call    print_hex_byte
        PRINT   msg_id
        mov     si, first_id
        call    print_id
        PRINT   crlf
        PRINT   msg_done
        EXIT

; The track of [cylinder] and [head] of B:, formatted with the IDs 1 to [sectors] in order, and verified.
format_track:
        mov     di, ids
        mov     cl, 1
.id:
        mov     al, [cylinder]
        stosb
        mov     al, [head]
        stosb
        mov     al, cl
        stosb
        mov     al, [length_code]
        stosb
        inc     cl
        cmp     cl, [sectors]
        jbe     .id

        mov     ah, 5Dh                 ; MFM, seek, format
        mov     al, [device]
        mov     bl, [sectors]
        xor     bh, bh
        shl     bx, 2
        mov     ch, [length_code]
        mov     cl, [cylinder]
        mov     dh, [head]
        mov     dl, 0E5h
        mov     bp, ids
        call    bios

        mov     ah, 51h                 ; MFM, seek, verify
        mov     al, [device]
        mov     bx, [track_bytes]
        mov     ch, [length_code]
        mov     cl, [cylinder]
        mov     dh, [head]
        mov     dl, 1
        mov     bp, track
        call    bios
        ret

; The boot sector, two FATs and an empty root directory at `system`, as the shape's BPB lays them out.
system_area:
        mov     di, system
        mov     cx, [system_bytes]
        xor     al, al
        rep     stosb
        mov     si, boot_start
        mov     di, system
        mov     cx, BOOT_SIZE
        rep     movsb
        mov     si, bpb
        mov     di, system + 0Bh
        mov     cx, BPB_SIZE
        rep     movsb
        mov     word [system + 510], 0AA55h
        ; The FATs, each after the boot sector.
        mov     di, system
        add     di, [sector_bytes]
        mov     cx, 2
.fat:
        mov     al, [bpb + 10]          ; media
        mov     [di], al
        mov     word [di + 1], 0FFFFh
        mov     ax, [bpb + 11]          ; sectors of a FAT
        mul     word [sector_bytes]
        add     di, ax
        loop    .fat
        ret

; Copying A: to B: -------------------------------------------------------------------------------------

copy_disk:
        mov     si, shape_2hd
        mov     di, shape
        mov     cx, SHAPE_SIZE
        rep     movsb
        mov     byte [cylinder], 0
.cylinder:
        mov     byte [head], 0
.head:
        call    format_track
        mov     ah, 56h                 ; MFM, seek, read from A:
        mov     al, UNIT_A
        mov     bx, [track_bytes]
        mov     ch, [length_code]
        mov     cl, [cylinder]
        mov     dh, [head]
        mov     dl, 1
        mov     bp, copy
        call    bios
        mov     ah, 55h                 ; MFM, seek, write to B:
        mov     al, UNIT_B
        mov     bx, [track_bytes]
        mov     ch, [length_code]
        mov     cl, [cylinder]
        mov     dh, [head]
        mov     dl, 1
        mov     bp, copy
        call    bios
        inc     byte [head]
        cmp     byte [head], 2
        jb      .head
        inc     byte [cylinder]
        mov     al, [cylinder]
        cmp     al, [cylinders]
        jb      .cylinder
        mov     ah, 0Dh
        int     21h
        PRINT   msg_done
        EXIT

; A protected track --------------------------------------------------------------------------------------

; Cylinder 1, head 0 of B: is seeked once; then each read names the ID it wants, without a seek of its own.
; Prints "ID=" and the IDs that eight READ IDs found, then for each read of `reads` its AH and the sum of
; the bytes it put into the buffer, and last the AH of a write.
protected:
        mov     ax, 1000h | UNIT_B      ; seek
        mov     cl, 1
        xor     dh, dh
        mov     byte [cylinder], 1
        call    bios

        PRINT   msg_ids
        mov     cx, 8
.id:
        push    cx
        mov     ax, 4A00h | UNIT_B      ; MFM, read ID
        xor     dh, dh
        call    bios
        mov     [first_id], cx
        mov     [first_id + 2], dx
        mov     si, first_id
        call    print_id
        mov     dl, ' '
        mov     ah, 02h
        int     21h
        pop     cx
        loop    .id
        PRINT   crlf

        mov     si, reads
.read:
        cmp     byte [si], 0FFh
        je      .reads_done
        push    si
        mov     di, track               ; a buffer that no read leaves as it was
        mov     cx, 8192
        mov     al, 77h
        rep     stosb
        pop     si
        push    si
        mov     ah, [si + 5]            ; the command
        mov     al, UNIT_B
        mov     cl, [si]                ; C
        mov     dh, [si + 1]            ; H
        mov     dl, [si + 2]            ; R
        mov     ch, [si + 3]            ; N
        mov     bl, [si + 4]            ; BX in 256 bytes
        xor     bh, bh
        xchg    bl, bh
        mov     bp, track
        int     1Bh
        mov     al, 'N'
        jnc     .carry
        mov     al, 'C'
.carry:
        mov     [carry], al
        mov     al, ah
        call    print_hex_byte
        mov     dl, [carry]
        mov     ah, 02h
        int     21h
        mov     dl, ':'
        int     21h
        ; The sum of 8 KB of the buffer, whatever the read put there.
        mov     si, track
        mov     cx, 8192
        xor     bx, bx
        xor     ah, ah
.sum:
        lodsb
        add     bx, ax
        loop    .sum
        mov     ax, bx
        call    print_hex_word
        mov     dl, ' '
        mov     ah, 02h
        int     21h
        pop     si
        add     si, 6
        jmp     .read
.reads_done:
        PRINT   crlf
        PRINT   msg_write
        mov     ax, 4500h | UNIT_B      ; MFM, write, onto a protected disk
        mov     bx, 1024
        mov     cx, 0301h
        mov     dx, 0001h
        mov     bp, track
        int     1Bh
        mov     al, ah
        call    print_hex_byte
        PRINT   crlf
        PRINT   msg_done
        EXIT

        PRINT_ID_ROUTINE
        PRINT_HEX_ROUTINE

; Data ---------------------------------------------------------------------------------------------------

; C, H, R, N, BX / 256 and AH of each read; FFh ends the list.
reads:
        db      1, 0, 3, 3, 4, 46h      ; a sector that comes third on the track
        db      1, 0, 1, 3, 8, 46h      ; two: the second lies elsewhere on the track
        db      1, 0, 5, 3, 4, 46h      ; missing
        db      1, 0, 4, 2, 2, 46h      ; with a length that the ID does not have
        db      1, 0, 6, 6, 4, 46h      ; whose ID says 8 KB: the first 1 KB of it
        db      1, 0, 7, 3, 4, 46h      ; stored with a data error
        db      50h, 0, 8, 3, 4, 46h    ; whose ID names another cylinder
        db      0FFh

msg_usage:      db      "DFMT H|D|M|C|P", 13, 10, "$"
msg_err:        db      "ERR $"
msg_call:       db      " CALL $"
msg_cylinder:   db      " C $"
msg_head:       db      " H $"
msg_sense:      db      "SENSE=$"
msg_id:         db      " ID=$"
msg_ids:        db      "ID=$"
msg_write:      db      "WRITE=$"
msg_done:       db      "DONE", 13, 10, "$"
crlf:           db      13, 10, "$"

; What a disk shape is: the BIOS device, its cylinders, sectors, N, bytes of a sector and a track, the bytes of
; boot sector, FATs and root directory, and the BPB.
shape_2hd:
        db      UNIT_B, 77, 8, 3
        dw      1024, 8 * 1024, 11 * 1024
        dw      1024                    ; bytes per sector
        db      1                       ; sectors per cluster
        dw      1                       ; reserved
        db      2                       ; FATs
        dw      192                     ; root entries
        dw      1232                    ; sectors
        db      0FEh                    ; media
        dw      2                       ; sectors per FAT
        dw      8, 2, 0                 ; sectors per track, heads, hidden
SHAPE_SIZE      equ     $ - shape_2hd
shape_2dd:
        db      11h, 80, 9, 2           ; a 640 KB disk in the 1 MB drive
        dw      512, 9 * 512, 14 * 512
        dw      512
        db      2
        dw      1
        db      2
        dw      112
        dw      1440
        db      0F9h
        dw      3
        dw      9, 2, 0
shape_144:
        db      31h, 80, 18, 2          ; 1.44 MB
        dw      512, 18 * 512, 33 * 512
        dw      512
        db      1
        dw      1
        db      2
        dw      224
        dw      2880
        db      0F0h
        dw      9
        dw      18, 2, 0

boot_start:
        jmp     short .boot
        nop
        db      "DFMT1.0 "
        times   BPB_SIZE db 0
.boot:
        jmp     short .boot
BOOT_SIZE       equ     $ - boot_start

last_call:      db      0
last_status:    db      0
sense:          db      0
carry:          db      0
cylinder:       db      0
head:           db      0
first_id:       dw      0, 0

shape:
device:         db      0
cylinders:      db      0
sectors:        db      0
length_code:    db      0
sector_bytes:   dw      0
track_bytes:    dw      0
system_bytes:   dw      0
bpb:            times   BPB_SIZE db 0

ids:            times   4 * 18 db 0

        section .bss
        alignb  16
track:          resb    9 * 1024
copy:           resb    9 * 1024
system:         resb    17 * 1024
