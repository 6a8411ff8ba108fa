; A DOS program that lays a hard disk out as an installer and a restore tool do, through the disk BIOS
; alone, from DISK.BIN in the current directory, an image of the whole disk's sectors:
;
;   1. senses the first disk (80h) with the new sense for its geometry;
;   2. formats each of its tracks by cylinder and head, and verifies the track;
;   3. writes the file to the disk in pieces of 12 sectors, each named by cylinder, head and sector, so
;      that the pieces run across the ends of tracks and cylinders;
;   4. reads the disk back as a backup tool does, 64 KB a call, by sector number, and compares it with
;      the file.
;
; It prints "DONE DIFF=n", n the pieces of 64 KB that differ from the file, when all went well, or
; "ERR", the AH of the failing call and the function, and where it was.

%include "dos.inc"

UNIT    equ     80h
PIECE   equ     12              ; sectors a write

start:
        cld
        mov     ax, cs
        add     ax, 1000h
        mov     [disk_buffer], ax
        add     ax, 1000h
        mov     [file_buffer], ax

        mov     ax, 3D00h
        mov     dx, file_name
        int     21h
        jnc     .opened
        PRINT   msg_no_file
        EXIT
.opened:
        mov     [handle], ax

        mov     ah, 84h
        mov     al, UNIT
        call    bios
        mov     [size], bx
        mov     [cylinders], cx
        mov     [heads], dh
        mov     [sectors], dl
        mov     al, dh
        mul     dl
        mov     [track_pair], ax        ; sectors a cylinder

; 2. Format and verify each track.
        mov     word [cylinder], 0
.format_cylinder:
        mov     byte [head], 0
.format_head:
        mov     ah, 0Dh
        mov     al, UNIT
        mov     cx, [cylinder]
        mov     dh, [head]
        xor     dl, dl
        xor     bx, bx
        call    bios_on_disk_buffer
        mov     al, [sectors]
        xor     ah, ah
        mul     word [size]
        mov     bx, ax
        mov     ah, 01h
        mov     al, UNIT
        mov     cx, [cylinder]
        mov     dh, [head]
        xor     dl, dl
        call    bios_on_disk_buffer
        inc     byte [head]
        mov     al, [head]
        cmp     al, [heads]
        jb      .format_head
        inc     word [cylinder]
        mov     ax, [cylinder]
        cmp     ax, [cylinders]
        jb      .format_cylinder

; 3. Write the file in pieces.
        mov     word [number], 0
        mov     word [number + 2], 0
.write:
        mov     ax, PIECE
        mul     word [size]
        mov     cx, ax
        call    read_file
        test    ax, ax
        jz      .written
        mov     [bytes], ax
        ; cylinder, head and sector of the number
        mov     ax, [number]
        mov     dx, [number + 2]
        div     word [track_pair]
        mov     [cylinder], ax
        mov     ax, dx
        div     byte [sectors]
        mov     [head], al
        mov     [sector], ah
        mov     ah, 05h
        mov     al, UNIT
        mov     bx, [bytes]
        mov     cx, [cylinder]
        mov     dh, [head]
        mov     dl, [sector]
        push    es
        push    bp
        mov     es, [file_buffer]
        xor     bp, bp
        call    bios
        pop     bp
        pop     es
        add     word [number], PIECE
        adc     word [number + 2], 0
        jmp     .write
.written:

; 4. Read it back and compare.
        mov     ax, 4200h
        mov     bx, [handle]
        xor     cx, cx
        xor     dx, dx
        int     21h
        mov     word [number], 0
        mov     word [number + 2], 0
.compare:
        mov     cx, 8000h
        call    read_file
        test    ax, ax
        jz      .compared
        mov     [bytes], ax
        cmp     ax, 8000h
        jb      .short
        mov     cx, 8000h
        mov     dx, 8000h
        call    read_file_at
        add     [bytes], ax
.short:
        mov     ah, 06h
        mov     al, UNIT & 7Fh
        mov     bx, [bytes]
        mov     cx, [number]
        mov     dl, [number + 2]
        call    bios_on_disk_buffer
        push    ds
        push    es
        mov     cx, [bytes]
        dec     cx
        shr     cx, 1
        inc     cx                      ; words, 8000h for 64 KB
        mov     es, [file_buffer]
        mov     ds, [disk_buffer]
        xor     si, si
        xor     di, di
        repe    cmpsw
        pop     es
        pop     ds
        je      .same
        inc     word [differing]
.same:
        mov     ax, [bytes]
        dec     ax
        shr     ax, 1
        inc     ax
        mov     bx, [size]
        shr     bx, 1
        xor     dx, dx
        div     bx
        add     [number], ax
        adc     word [number + 2], 0
        jmp     .compare
.compared:
        PRINT   msg_done
        mov     ax, [differing]
        call    print_number
        PRINT   crlf
        EXIT

; CX bytes of the file into the file buffer at 0, or at DX for read_file_at: AX bytes read.
read_file:
        xor     dx, dx
read_file_at:
        push    ds
        mov     bx, [handle]
        mov     ds, [file_buffer]
        mov     ah, 3Fh
        int     21h
        pop     ds
        ret

bios_on_disk_buffer:
        push    es
        push    bp
        mov     es, [disk_buffer]
        xor     bp, bp
        call    bios
        pop     bp
        pop     es
        ret

; INT 1Bh as the registers stand: an error, or a carry that does not say the same as AH, ends the program.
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
        PRINT   msg_at
        mov     ax, [cylinder]
        call    print_hex_word
        PRINT   blank
        mov     al, [head]
        call    print_hex_byte
        PRINT   crlf
        mov     ax, 4C01h
        int     21h

        PRINT_ROUTINE
        PRINT_NUMBER_ROUTINE
        PRINT_HEX_ROUTINE

file_name:      db      "DISK.BIN", 0
msg_no_file:    db      "NO DISK.BIN", 13, 10, "$"
msg_done:       db      "DONE DIFF=$"
msg_err:        db      "ERR $"
msg_call:       db      " CALL $"
msg_at:         db      " AT $"
blank:          db      " $"
crlf:           db      13, 10, "$"

disk_buffer:    dw      0
file_buffer:    dw      0
handle:         dw      0
size:           dw      0
cylinders:      dw      0
track_pair:     dw      0
cylinder:       dw      0
number:         dd      0
bytes:          dw      0
differing:      dw      0
heads:          db      0
sectors:        db      0
head:           db      0
sector:         db      0
last_call:      db      0
last_status:    db      0
