; Under DOS: counts the vertical syncs through INT 0Ah, re-arming each at port 64h, while it writes a file of
; 48 KB, reads it back and compares. Prints START when it has hooked the vector and END before it lets go,
; then the count and whether the file came back whole.

%include "dos.inc"

BLOCK   equ     16384
BLOCKS  equ     3

        HOOK_VECTOR 0Ah, on_vsync, old0a
        cli
        LET_IN  2, old_mask             ; the vertical sync
        out     64h, al
        sti
        PRINT   start_text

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
        PRINT   end_text
        cli
        MASK_BACK old_mask
        sti
        RESTORE_VECTOR 0Ah, old0a
        PRINT   count_text
        mov     ax, [vsyncs]
        call    print_number
        PRINT   whole_text
        mov     dl, [verdict]
        mov     ah, 02h
        int     21h
        PRINT   crlf
        EXIT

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

        PRINT_NUMBER_ROUTINE

on_vsync:
        VSYNC_COUNT_AND_RETURN vsyncs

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
