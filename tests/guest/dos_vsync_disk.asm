; Under DOS: counts the vertical syncs through INT 0Ah, re-arming each at port 64h, while it writes a file of
; 48 KB, reads it back and compares. Prints START when it has hooked the vector and END before it lets go,
; then the count and whether the file came back whole.

        cpu     286
        org     100h

BLOCK   equ     16384
BLOCKS  equ     3

        mov     ax, 350Ah
        int     21h
        mov     [old0a], bx
        mov     [old0a + 2], es
        mov     dx, on_vsync
        mov     ax, 250Ah
        int     21h
        cli
        in      al, 02h
        mov     [old_mask], al
        and     al, 0FBh
        out     02h, al
        out     64h, al
        sti
        mov     dx, start_text
        mov     ah, 09h
        int     21h

        ; The pattern: byte i of block b is i + b * 3 + i / 256.
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, file_name
        int     21h
        jc      .failed
        mov     [handle], ax
        xor     bp, bp
.write:
        call    fill
        mov     bx, [handle]
        mov     cx, BLOCK
        mov     dx, buffer
        mov     ah, 40h
        int     21h
        jc      .failed
        cmp     ax, BLOCK
        jne     .failed
        inc     bp
        cmp     bp, BLOCKS
        jb      .write
        mov     bx, [handle]
        mov     ah, 3Eh
        int     21h

        mov     ax, 3D00h
        mov     dx, file_name
        int     21h
        jc      .failed
        mov     [handle], ax
        xor     bp, bp
.read:
        mov     bx, [handle]
        mov     cx, BLOCK
        mov     dx, buffer
        mov     ah, 3Fh
        int     21h
        jc      .failed
        cmp     ax, BLOCK
        jne     .failed
        call    check
        jne     .failed
        inc     bp
        cmp     bp, BLOCKS
        jb      .read
        mov     bx, [handle]
        mov     ah, 3Eh
        int     21h
        mov     byte [verdict], 'Y'
.failed:
        mov     dx, end_text
        mov     ah, 09h
        int     21h
        cli
        mov     al, [old_mask]
        out     02h, al
        sti
        push    ds
        lds     dx, [old0a]
        mov     ax, 250Ah
        int     21h
        pop     ds
        mov     dx, count_text
        mov     ah, 09h
        int     21h
        mov     ax, [vsyncs]
        call    print_number
        mov     dx, whole_text
        mov     ah, 09h
        int     21h
        mov     dl, [verdict]
        mov     ah, 02h
        int     21h
        mov     dx, crlf
        mov     ah, 09h
        int     21h
        mov     ax, 4C00h
        int     21h

; The block BP's pattern into the buffer.
fill:
        mov     di, buffer
        xor     cx, cx
.byte:
        call    pattern
        mov     [di], al
        inc     di
        inc     cx
        cmp     cx, BLOCK
        jb      .byte
        ret

; ZF when the buffer holds block BP's pattern.
check:
        mov     si, buffer
        xor     cx, cx
.byte:
        call    pattern
        cmp     [si], al
        jne     .done
        inc     si
        inc     cx
        cmp     cx, BLOCK
        jb      .byte
        xor     ax, ax
.done:
        ret

; AL = CL + BP * 3 + CH.
pattern:
        mov     ax, bp
        mov     ah, 3
        mul     ah
        add     al, cl
        add     al, ch
        ret

print_number:
        mov     bx, 10
        xor     cx, cx
.digit:
        xor     dx, dx
        div     bx
        push    dx
        inc     cx
        test    ax, ax
        jnz     .digit
.out:
        pop     dx
        add     dl, '0'
        mov     ah, 02h
        int     21h
        loop    .out
        ret

on_vsync:
        inc     word [cs:vsyncs]
        push    ax
        out     64h, al
        mov     al, 20h
        out     00h, al
        pop     ax
        iret

file_name:      db      "A:\V.DAT", 0
start_text:     db      "START", 13, 10, "$"
end_text:       db      "END", 13, 10, "$"
count_text:     db      "VSYNCS=$"
whole_text:     db      " WHOLE=$"
crlf:           db      13, 10, "$"
verdict:        db      'N'
old0a:          dd      0
old_mask:       db      0
handle:         dw      0
vsyncs:         dw      0
buffer:
