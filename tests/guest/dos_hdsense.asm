; A DOS program that asks the disk BIOS about the first two hard disks, as a disk utility does, and reads
; sectors at their far end. For each of the device addresses 80h and 81h it prints two lines:
;
;   DA=80 ST=0F SIZE=512 CYL=1100 HEADS=8 SECS=17
;   LAST=00 0001B3AF NUM=00 0001B3AF SPAN=00 0001B19B 0001B19C PAST=D0 OVER=D0
;
; ST is the status (AH) of the sense with the geometry (AH=84h); SIZE, CYL, HEADS and SECS the sector size,
; cylinders, heads and sectors a track that it answered, in decimal. Then each read is its status in
; hexadecimal and the first four bytes of each sector it read, as a little-endian double word:
;   LAST  the last sector, by cylinder, head and sector
;   NUM   the same sector by its number, device address 00h or 01h
;   SPAN  two sectors in one call, from the last of the cylinder before the last to the first of the last
;   PAST  one sector at the cylinder after the last
;   OVER  one sector by the number after the last
; A sense that fails ends the lines of that disk after ST. Last comes EQ=, the hard-disk equipment bits of
; the word at 0000:055Ch, in hexadecimal.

%include "dos.inc"

start:
        cld
        mov     ax, cs
        add     ax, 1000h
        mov     [buffer], ax
        mov     byte [device], 80h
.disk:
        call    one_disk
        inc     byte [device]
        cmp     byte [device], 82h
        jb      .disk
        mov     dx, msg_eq
        call    print
        push    es
        xor     ax, ax
        mov     es, ax
        mov     ax, [es:055Ch]
        pop     es
        and     ax, 0F00h
        call    print_hex_word
        mov     dx, crlf
        call    print
        EXIT

one_disk:
        mov     dx, msg_da
        call    print
        mov     al, [device]
        call    print_hex_byte
        mov     dx, msg_st
        call    print
        mov     al, [device]
        mov     ah, 84h
        int     1Bh
        mov     [size], bx
        mov     [cylinders], cx
        mov     [heads], dh
        mov     [sectors], dl
        pushf
        mov     al, ah
        call    print_hex_byte
        popf
        jnc     .sensed
        mov     dx, crlf
        jmp     print
.sensed:
        mov     dx, msg_size
        call    print
        mov     ax, [size]
        call    print_number
        mov     dx, msg_cyl
        call    print
        mov     ax, [cylinders]
        call    print_number
        mov     dx, msg_heads
        call    print
        xor     ah, ah
        mov     al, [heads]
        call    print_number
        mov     dx, msg_secs
        call    print
        xor     ah, ah
        mov     al, [sectors]
        call    print_number
        mov     dx, crlf
        call    print

        ; LAST
        mov     dx, msg_last
        call    print
        mov     cx, [cylinders]
        dec     cx
        mov     dh, [heads]
        dec     dh
        mov     dl, [sectors]
        dec     dl
        mov     bx, [size]
        mov     al, [device]
        call    read_and_show

        ; NUM: cylinders x heads x sectors - 1, in DL:CX
        mov     dx, msg_num
        call    print
        call    total_sectors
        sub     ax, 1
        sbb     dx, 0
        mov     cx, ax
        mov     bx, [size]
        mov     al, [device]
        and     al, 7Fh
        call    read_and_show

        ; SPAN
        mov     dx, msg_span
        call    print
        mov     cx, [cylinders]
        sub     cx, 2
        mov     dh, [heads]
        dec     dh
        mov     dl, [sectors]
        dec     dl
        mov     bx, [size]
        shl     bx, 1
        mov     al, [device]
        call    read_and_show

        ; PAST
        mov     dx, msg_past
        call    print
        mov     cx, [cylinders]
        xor     dx, dx
        mov     bx, [size]
        mov     al, [device]
        call    read_status

        ; OVER
        mov     dx, msg_over
        call    print
        call    total_sectors
        mov     cx, ax
        mov     bx, [size]
        mov     al, [device]
        and     al, 7Fh
        call    read_status
        mov     dx, crlf
        jmp     print

; DX:AX = cylinders x heads x sectors.
total_sectors:
        mov     ax, [cylinders]
        xor     bh, bh
        mov     bl, [heads]
        mul     bx
        mov     bl, [sectors]
        push    ax
        mov     ax, dx
        mul     bx
        mov     cx, ax
        pop     ax
        mul     bx
        add     dx, cx
        ret

; INT 1Bh AH=06h with AL, BX, CX, DX as given, into the buffer; AH of the answer in hexadecimal.
bios_read:
        push    es
        push    bp
        mov     es, [buffer]
        xor     bp, bp
        mov     ah, 06h
        int     1Bh
        pop     bp
        pop     es
        mov     al, ah
        jmp     print_hex_byte

read_status:
        call    bios_read
        mov     dx, blank
        jmp     print

; The status, then the first double word of each sector read, BX bytes a sector [size].
read_and_show:
        push    bx
        call    bios_read
        pop     cx
        xor     si, si
.sector:
        push    cx
        push    si
        mov     dx, blank
        call    print
        push    ds
        mov     ds, [buffer]
        mov     ax, [si + 2]
        mov     bx, [si]
        pop     ds
        push    bx
        call    print_hex_word
        pop     ax
        call    print_hex_word
        pop     si
        pop     cx
        add     si, [size]
        sub     cx, [size]
        ja      .sector
        mov     dx, blank
        jmp     print

        PRINT_ROUTINE
        PRINT_NUMBER_ROUTINE
        PRINT_HEX_ROUTINE

msg_da:         db      "DA=$"
msg_st:         db      " ST=$"
msg_size:       db      " SIZE=$"
msg_cyl:        db      " CYL=$"
msg_heads:      db      " HEADS=$"
msg_secs:       db      " SECS=$"
msg_last:       db      "LAST=$"
msg_num:        db      "NUM=$"
msg_span:       db      "SPAN=$"
msg_past:       db      "PAST=$"
msg_over:       db      "OVER=$"
msg_eq:         db      "EQ=$"
blank:          db      " $"
crlf:           db      13, 10, "$"

buffer:         dw      0
size:           dw      0
cylinders:      dw      0
heads:          db      0
sectors:        db      0
device:         db      0
