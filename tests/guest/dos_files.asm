; A DOS program that puts a large file through the file services and checks every byte of it.
;
;   DOSFILE W path   writes the file in chunks of 1, 511, 1 KB, 4 KB, 32 KB and 60 KB, reads it back in
;                    other sizes, overwrites a stretch in its middle through a seek, and reads it again
;   DOSFILE V path   reads the file as W leaves it and compares every byte, and its size
;   DOSFILE F d      prints what DOS says of the free space of drive d
;
; Byte i of the file is (i AND FFh) XOR f(i >> 8), f(b) = 3 * (b AND FFh) + 17 * (b >> 8) + 5Ah, and XOR A5h
; as well in the overwritten stretch, blocks 24Bh to 25Dh of 256 bytes. Both buffers are at physical
; addresses that cross a 64 KB boundary in their middle, where every chunk is put.

%include "dos.inc"

TOTAL_LO   equ 0910h           ; 330000 bytes
TOTAL_HI   equ 0005h
OVER_FIRST equ 024Bh           ; the overwritten stretch, in blocks of 256 bytes
OVER_END   equ 025Eh
OVER_POS_LO equ 4B00h
OVER_POS_HI equ 0002h
OVER_LEN   equ (OVER_END - OVER_FIRST) * 256
BOUNDARY   equ 8000h           ; where the 64 KB boundary lies in each buffer

start:
    cld
    MODE_AND_PATH mode, path

    ; Buffers: 2 KB paragraphs past the program and its stack, the next 64 KB boundary in the middle.
    mov ax, cs
    add ax, 1800h + 0FFFh
    and ax, 0F000h
    sub ax, BOUNDARY / 16
    mov [buf1], ax
    add ax, 1000h
    mov [buf2], ax

    mov al, [mode]
    cmp al, 'W'
    je do_write
    cmp al, 'V'
    je do_verify
    cmp al, 'F'
    je do_free
    mov dx, msg_usage
    jmp finish

; W ---------------------------------------------------------------------------------------------------

do_write:
    mov ah, 3Ch
    xor cx, cx
    mov dx, [path]
    int 21h
    OR_FAIL msg_create
    mov [handle], ax
    xor ax, ax
    mov [pos_lo], ax
    mov [pos_hi], ax
    mov [index], ax
.next:
    mov bx, write_sizes
    call clip_chunk
    jcxz .written
    call buffer_offset          ; DI
    mov es, [buf1]
    mov ax, [pos_lo]
    mov dx, [pos_hi]
    call generate
    call write_chunk
    jc .write_error
    cmp ax, cx
    jne .write_short
    add [pos_lo], cx
    adc word [pos_hi], 0
    jmp .next
.write_error:
    mov dx, msg_write
    jmp fail_code
.write_short:
    mov dx, msg_write_short
    jmp fail_at
.written:
    mov bx, [handle]
    mov ah, 3Eh
    int 21h
    OR_FAIL msg_close
    mov byte [overwritten], 0
    call verify_file
    jnc .read_back
    jmp fail_at
.read_back:

    ; Overwrite the stretch through a handle opened for both.
    mov ax, 3D02h
    mov dx, [path]
    int 21h
    OR_FAIL msg_open
    mov [handle], ax
    mov bx, ax
    mov ax, 4200h
    mov cx, OVER_POS_HI
    mov dx, OVER_POS_LO
    int 21h
    jc .seek_error
    cmp dx, OVER_POS_HI
    jne .seek_error
    cmp ax, OVER_POS_LO
    jne .seek_error
    mov byte [overwritten], 1
    mov es, [buf1]
    mov cx, OVER_LEN
    mov di, BOUNDARY - OVER_LEN / 2
    mov ax, OVER_POS_LO
    mov dx, OVER_POS_HI
    call generate
    call write_chunk
    jc .write_error
    cmp ax, OVER_LEN
    jne .write_short
    mov bx, [handle]
    mov ah, 3Eh
    int 21h
    call verify_file
    jnc .read_again
    jmp fail_at
.read_again:
    mov dx, msg_write_ok
    jmp finish
.seek_error:
    mov dx, msg_seek
    jmp fail_code

; V ---------------------------------------------------------------------------------------------------

do_verify:
    mov byte [overwritten], 1
    call verify_file
    jc fail_at
    mov dx, msg_verify_ok
    jmp finish

; F ---------------------------------------------------------------------------------------------------

do_free:
    mov si, [path]
    mov dl, [si]
    and dl, 0DFh
    sub dl, 'A' - 1
    mov ah, 36h
    int 21h
    cmp ax, 0FFFFh
    jne .known
    mov dx, msg_drive
    jmp finish
.known:
    push dx
    push cx
    push ax
    push bx
    mov dx, msg_free
    call print
    pop ax                      ; free clusters
    call print_number
    mov dx, msg_total
    call print
    pop ax                      ; sectors a cluster
    call print_number
    mov dx, msg_per_cluster
    call print
    pop ax                      ; bytes a sector
    call print_number
    mov dx, msg_clusters
    call print
    pop ax                      ; all clusters
    call print_number
    mov dx, msg_end
    jmp finish

; Reads the whole file back in chunks of read_sizes and compares it with what it should hold. Carry and DX
; the message when it differs, with the position in pos.
verify_file:
    mov ax, 3D00h
    mov dx, [path]
    int 21h
    jnc .opened
    mov dx, msg_open
    stc
    ret
.opened:
    mov [handle], ax
    xor ax, ax
    mov [pos_lo], ax
    mov [pos_hi], ax
    mov [index], ax
.next:
    mov bx, [index]
    shl bx, 1
    mov cx, [read_sizes + bx]
    inc word [index]
    cmp word [index], READ_SIZES
    jb .sized
    mov word [index], 0
.sized:
    call buffer_offset
    push ds
    mov bx, [handle]
    mov dx, di
    mov ds, [buf2]
    mov ah, 3Fh
    int 21h
    pop ds
    jnc .read
    mov dx, msg_read
    stc
    ret
.read:
    or ax, ax
    jz .at_end
    ; Less than was asked only at the end of the file.
    cmp ax, cx
    je .full
    mov bx, [pos_lo]
    mov dx, [pos_hi]
    add bx, ax
    adc dx, 0
    cmp bx, TOTAL_LO
    jne .short
    cmp dx, TOTAL_HI
    jne .short
.full:
    mov cx, ax
    mov es, [buf1]
    mov ax, [pos_lo]
    mov dx, [pos_hi]
    call generate
    push ds
    mov si, di
    mov ds, [buf2]
    repe cmpsb
    pop ds
    jne .differs
    add [pos_lo], ax
    adc [pos_hi], dx            ; restored below
    jmp .advance
.differs:
    ; The position of the byte that differs.
    sub di, [save_di]
    dec di
    add [pos_lo], di
    adc word [pos_hi], 0
    mov dx, msg_differs
    stc
    ret
.short:
    mov dx, msg_read_short
    stc
    ret
.advance:
    ; generate returned with AX = count and DX = 0 (see there), so pos has moved by the chunk.
    jmp .next
.at_end:
    cmp word [pos_lo], TOTAL_LO
    jne .size
    cmp word [pos_hi], TOTAL_HI
    jne .size
    mov bx, [handle]
    mov ax, 4202h
    xor cx, cx
    xor dx, dx
    int 21h
    cmp ax, TOTAL_LO
    jne .size
    cmp dx, TOTAL_HI
    jne .size
    mov bx, [handle]
    mov ah, 3Eh
    int 21h
    clc
    ret
.size:
    mov dx, msg_size
    stc
    ret

; Writes CX bytes at buf1:DI to the file: carry, and AX the count written or the error, as DOS leaves them.
write_chunk:
    push ds
    mov bx, [handle]
    mov dx, di
    mov ds, [buf1]
    mov ah, 40h
    int 21h
    pop ds
    ret

; CX = the size at [index] of the table at BX, clipped to what is left of the file; advances the index.
clip_chunk:
    mov si, [index]
    shl si, 1
    mov cx, [bx + si]
    inc word [index]
    cmp word [index], WRITE_SIZES
    jb .in_table
    mov word [index], 0
.in_table:
    mov ax, TOTAL_LO
    mov dx, TOTAL_HI
    sub ax, [pos_lo]
    sbb dx, [pos_hi]
    jnz .fits
    cmp ax, cx
    jae .fits
    mov cx, ax
.fits:
    ret

; DI = where a chunk of CX bytes goes: across the boundary, half on either side.
buffer_offset:
    mov di, cx
    shr di, 1
    neg di
    add di, BOUNDARY
    ret

; Fills CX bytes at ES:DI with the file's bytes from position DX:AX. Keeps CX and DI; returns AX = CX and
; DX = 0, so that a caller can add the chunk to its position.
generate:
    push bx
    push cx
    push si
    push di
    mov [save_di], di
    jcxz .done
    mov bl, al
    mov al, ah
    mov ah, dl
    mov si, ax                  ; the block of 256 bytes
    call block_byte
.byte:
    mov al, bl
    xor al, bh
    stosb
    inc bl
    jnz .same_block
    inc si
    call block_byte
.same_block:
    loop .byte
.done:
    pop di
    pop si
    pop cx
    pop bx
    mov ax, cx
    xor dx, dx
    ret

; BH = f(SI), XOR A5h in the overwritten stretch.
block_byte:
    push ax
    push dx
    mov ax, si
    mov dl, ah
    mov ah, 3
    mul ah
    mov bh, al
    mov al, dl
    mov ah, 17
    mul ah
    add bh, al
    add bh, 5Ah
    cmp byte [overwritten], 0
    je .plain
    cmp si, OVER_FIRST
    jb .plain
    cmp si, OVER_END
    jae .plain
    xor bh, 0A5h
.plain:
    pop dx
    pop ax
    ret

; Output --------------------------------------------------------------------------------------------

    PRINT_ROUTINE
    PRINT_NUMBER_ROUTINE
    PRINT_HEX_ROUTINE
    FAIL_ROUTINE

; DX the message, at the position pos.
fail_at:
    call print
    mov al, [pos_hi]
    call print_hex_byte
    mov al, [pos_lo + 1]
    call print_hex_byte
    mov al, [pos_lo]
    call print_hex_byte
    mov dx, msg_end
    jmp finish

write_sizes dw 1, 511, 1024, 4096, 32768, 61440
WRITE_SIZES equ ($ - write_sizes) / 2
read_sizes dw 3, 1000, 2048, 5000, 40000, 65000, 512, 17
READ_SIZES equ ($ - read_sizes) / 2

msg_usage       db 'DOSFILE W|V|F path', 13, 10, '$'
msg_create      db 'FAIL create $'
msg_open        db 'FAIL open $'
msg_write       db 'FAIL write $'
msg_write_short db 'FAIL short write at $'
msg_close       db 'FAIL close $'
msg_seek        db 'FAIL seek $'
msg_read        db 'FAIL read $'
msg_read_short  db 'FAIL short read at $'
msg_differs     db 'FAIL differs at $'
msg_size        db 'FAIL size at $'
msg_drive       db 'FAIL no drive', 13, 10, '$'
msg_write_ok    db 'WRITE OK', 13, 10, '$'
msg_verify_ok   db 'VERIFY OK', 13, 10, '$'
msg_free        db 'FREE $'
msg_total       db ' SPC $'
msg_per_cluster db ' BPS $'
msg_clusters    db ' CLUSTERS $'
msg_end         db 13, 10, '$'

mode        db 0
overwritten db 0
path        dw 0
handle      dw 0
buf1        dw 0
buf2        dw 0
pos_lo      dw 0
pos_hi      dw 0
index       dw 0
save_di     dw 0
