; A DOS program that puts the 1.44 MB disk in B: through the disk BIOS, as a disk utility does, and prints a
; line of what each part gave, so that it can run whether the machine has the 1.44 MB drives or not:
;
;   SENSE=  the sense and the extended sense (AH 04h and C4h) of device 31h
;   READ=   the first status that is not 00h over reads of cylinders 0, 1, 78 and 79, both sides at once, and
;           the sums of what was read: S2 and S1 of a Fletcher sum over the bytes, in 16 bits each
;   WRITE=  a write of cylinder 40, both sides, of a pattern (byte i of the cylinder is i x 7 + i / 512), its
;           verify and its read back into a cleared buffer, and OK or BAD for the bytes read back
;   ID=     the ID that the first READ ID on cylinder 79, head 1 finds, then the R of the next 19
;   OTHER=  one sector of cylinder 0 read as a 2HD disk (device 91h) of 512 and of 1024 bytes, as a 2DD disk
;           (11h), and as 1.44 MB (31h) again
;   PORT=   what port 4BEh says of drive 1 after a call as 31h and after one as 91h
;   RESULT= the seven result bytes that the interrupt service kept for unit 1 after the last read of one
;           sector
;
; Last it prints "DONE".

%include "dos.inc"

UNIT_144        equ     31h             ; 1 MB interface, high density, 1.44 MB
UNIT_2HD        equ     91h
UNIT_2DD        equ     11h
CYLINDER_BYTES  equ     2 * 18 * 512
PORT_144        equ     4BEh

start:
        cld
        ; Sense --------------------------------------------------------------------------------------
        PRINT   msg_sense
        mov     ax, 0400h | UNIT_144
        int     1Bh
        call    print_status
        mov     ax, 0C400h | UNIT_144
        int     1Bh
        call    print_status
        PRINT   crlf

        ; The first and last cylinders -------------------------------------------------------------
        mov     byte [status], 0
        mov     word [s1], 0
        mov     word [s2], 0
        xor     bx, bx
.cylinder:
        mov     [cylinder], bl
        mov     ax, 0D600h | UNIT_144   ; multi-track, MFM, seek, read
        mov     cl, [cylinders_read + bx]
        call    cylinder_call
        call    keep_status
        mov     si, buffer
        mov     cx, CYLINDER_BYTES
        mov     bx, [s1]
        mov     dx, [s2]
        xor     ah, ah
.sum:
        lodsb
        add     bx, ax
        add     dx, bx
        loop    .sum
        mov     [s1], bx
        mov     [s2], dx
        mov     bl, [cylinder]
        xor     bh, bh
        inc     bx
        cmp     bx, CYLINDERS_READ
        jb      .cylinder
        PRINT   msg_read
        mov     ah, [status]
        call    print_status
        mov     ax, [s2]
        call    print_hex_word
        mov     ax, [s1]
        call    print_hex_word
        PRINT   crlf

        ; Write, verify and read back cylinder 40 ----------------------------------------------------
        PRINT   msg_write
        mov     di, buffer
        xor     bx, bx
.pattern:
        call    pattern_byte
        stosb
        inc     bx
        cmp     bx, CYLINDER_BYTES
        jb      .pattern
        mov     ax, 0D500h | UNIT_144   ; multi-track, MFM, seek, write
        mov     cl, 40
        call    cylinder_call
        call    print_status
        mov     ax, 0D100h | UNIT_144   ; multi-track, MFM, seek, verify
        mov     cl, 40
        call    cylinder_call
        call    print_status
        mov     di, buffer
        mov     cx, CYLINDER_BYTES
        xor     al, al
        rep     stosb
        mov     ax, 0D600h | UNIT_144
        mov     cl, 40
        call    cylinder_call
        call    print_status
        mov     si, buffer
        xor     bx, bx
.compare:
        call    pattern_byte
        cmp     al, [si]
        jne     .bad
        inc     si
        inc     bx
        cmp     bx, CYLINDER_BYTES
        jb      .compare
        PRINT   msg_ok
        jmp     .written
.bad:
        PRINT   msg_bad
.written:
        PRINT   crlf

        ; IDs of cylinder 79, head 1 -----------------------------------------------------------------
        PRINT   msg_id
        mov     ax, 5A00h | UNIT_144    ; MFM, seek, read ID
        mov     cx, 0200h | 79
        mov     dh, 1
        int     1Bh
        mov     [id], cx
        mov     [id + 2], dx
        call    print_status
        mov     si, id
        call    print_id
        mov     si, 19
.next_id:
        mov     dl, ' '
        mov     ah, 02h
        int     21h
        mov     ax, 4A00h | UNIT_144    ; MFM, read ID
        mov     dh, 1
        int     1Bh
        mov     al, dl
        call    print_hex_byte
        dec     si
        jnz     .next_id
        PRINT   crlf

        ; The disk as other media --------------------------------------------------------------------
        PRINT   msg_other
        mov     ax, 5600h | UNIT_2HD
        mov     bx, 512
        mov     ch, 2
        call    first_sector
        mov     ax, 5600h | UNIT_2HD
        mov     bx, 1024
        mov     ch, 3
        call    first_sector
        mov     ax, 5600h | UNIT_2DD
        mov     bx, 512
        mov     ch, 2
        call    first_sector
        mov     ax, 5600h | UNIT_144
        mov     bx, 512
        mov     ch, 2
        call    first_sector
        PRINT   crlf

        ; The drive's mode as its port has it --------------------------------------------------------
        PRINT   msg_port
        mov     ax, 0400h | UNIT_144
        int     1Bh
        call    port_144
        mov     ax, 0400h | UNIT_2HD
        int     1Bh
        call    port_144
        PRINT   crlf

        ; What the interrupt service kept ------------------------------------------------------------
        PRINT   msg_result
        mov     ax, 5600h | UNIT_144
        mov     bx, 512
        mov     ch, 2
        call    first_sector
        push    ds
        xor     ax, ax
        mov     ds, ax
        mov     si, 0564h + 8 * (UNIT_144 & 3)
        mov     di, result
        mov     cx, 7
        push    es
        push    cs
        pop     es
        rep     movsb
        pop     es
        pop     ds
        mov     si, result
        mov     cx, 7
.result:
        lodsb
        call    print_hex_byte
        loop    .result
        PRINT   crlf

        PRINT   msg_done
        EXIT

; A cylinder, both sides, from sector 1, at [buffer]: AX is the call and CL the cylinder.
cylinder_call:
        mov     bx, CYLINDER_BYTES
        mov     ch, 2
        xor     dh, dh
        mov     dl, 1
        mov     bp, buffer
        int     1Bh
        ret

; Sector 1 of cylinder 0, head 0 into the buffer, with a seek: AX is the call, BX and CH. Prints the status.
first_sector:
        or      ah, 10h
        xor     cl, cl
        xor     dh, dh
        mov     dl, 1
        mov     bp, buffer
        int     1Bh
        jmp     print_status

; AL = byte BX of the cylinder's pattern, BX x 7 + BX / 512. Changes AH, CX and DX.
pattern_byte:
        mov     ax, bx
        mov     cx, 7
        mul     cx
        mov     dx, bx
        shr     dx, 9
        add     al, dl
        ret

; Keeps AH in [status] unless an earlier status is kept there.
keep_status:
        cmp     byte [status], 0
        jne     .kept
        mov     [status], ah
.kept:
        ret

; What port 4BEh says of drive 1, then a space.
port_144:
        mov     dx, PORT_144
        mov     al, 20h                 ; drive 1, no change
        out     dx, al
        in      al, dx
        call    print_hex_byte
        mov     dl, ' '
        mov     ah, 02h
        int     21h
        ret

; AH in hexadecimal, then a space.
print_status:
        mov     al, ah
        call    print_hex_byte
        mov     dl, ' '
        mov     ah, 02h
        int     21h
        ret

        PRINT_ID_ROUTINE
        PRINT_HEX_ROUTINE

msg_sense:      db      "SENSE=$"
msg_read:       db      "READ=$"
msg_write:      db      "WRITE=$"
msg_id:         db      "ID=$"
msg_other:      db      "OTHER=$"
msg_port:       db      "PORT=$"
msg_result:     db      "RESULT=$"
msg_ok:         db      "OK$"
msg_bad:        db      "BAD$"
msg_done:       db      "DONE", 13, 10, "$"
crlf:           db      13, 10, "$"

cylinders_read: db      0, 1, 78, 79
CYLINDERS_READ  equ     $ - cylinders_read
status:         db      0
cylinder:       db      0
id:             dw      0, 0
s1:             dw      0
s2:             dw      0
result:         times   7 db 0

        section .bss
        alignb  16
buffer:         resb    CYLINDER_BYTES
