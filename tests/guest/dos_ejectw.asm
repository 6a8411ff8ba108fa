; A DOS program that keeps writing files, for a test that acts on the disks meanwhile.
;
;   EJW d:        writes F00.DAT to F39.DAT into the root of drive d
;   EJW d:\SUB    makes the directory (or takes it as it is) and fills it with them, so many that it grows
;                 beyond its first cluster
; Each file is written in pieces of 1000 bytes, closed and flushed (disk reset) before "OK nn" says that it
; is on the disk; "ALL DONE" ends.
;
; File i holds 40000 bytes when i AND 7 is 7, else 300 + (1237 * i MOD 9000); its byte j is
; (j AND FFh) + 11 * (j >> 8) + 37 * i, modulo 256.

%include "dos.inc"

FILES      equ 40
PIECE      equ 1000
LARGE      equ 40000

start:
        cld
        FIRST_LETTER
        mov     di, file_name
.name:
        stosb
        lodsb
        cmp     al, ' '
        je      .named
        cmp     al, 0Dh
        jne     .name
.named:
        mov     byte [di], 0
        mov     [digits], di
        add     word [digits], 2        ; behind "\F"
        mov     ax, cs
        add     ax, 1000h
        mov     [buffer], ax

        cmp     di, file_name + 2       ; a drive alone: its root
        je      .made
        mov     ah, 39h
        mov     dx, file_name
        int     21h
        jnc     .made
        cmp     ax, 5                   ; there already
        je      .made
        stc
        OR_FAIL msg_mkdir
.made:
        mov     di, [digits]
        sub     di, 2
        mov     si, file_tail
        mov     cx, file_tail_end - file_tail
        rep movsb
        mov     word [index], 0

.file:
        call    size_of_file
        call    generate
        mov     ax, [index]
        mov     bl, 10
        div     bl
        add     ax, '00'
        mov     di, [digits]
        mov     [di], ax

        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, file_name
        int     21h
        OR_FAIL msg_create
        mov     [handle], ax
        xor     si, si                  ; written so far
.piece:
        mov     cx, [size]
        sub     cx, si
        jz      .written
        cmp     cx, PIECE
        jbe     .this_much
        mov     cx, PIECE
.this_much:
        mov     [wanted], cx
        mov     bx, [handle]
        mov     dx, si
        push    ds
        mov     ds, [buffer]
        mov     ah, 40h
        int     21h
        pop     ds
        OR_FAIL msg_write
        cmp     ax, [wanted]
        jne     short_write
        add     si, ax
        jmp     .piece
.written:
        mov     bx, [handle]
        mov     ah, 3Eh
        int     21h
        OR_FAIL msg_close
        mov     ah, 0Dh
        int     21h

        PRINT   msg_ok
        mov     ax, [index]
        call    print_number
        PRINT   msg_crlf
        inc     word [index]
        cmp     word [index], FILES
        jb      .file
        mov     dx, msg_done
        jmp     finish

short_write:
        mov     dx, msg_short
        jmp     finish

; [size] := the size of file [index].
size_of_file:
        mov     ax, LARGE
        mov     bx, [index]
        and     bx, 7
        cmp     bx, 7
        je      .keep
        mov     ax, [index]
        mov     bx, 1237
        mul     bx
        mov     bx, 9000
        div     bx
        mov     ax, dx
        add     ax, 300
.keep:
        mov     [size], ax
        ret

; The bytes of file [index] at [buffer]:0.
generate:
        mov     ax, [index]
        mov     bl, 37
        mul     bl
        mov     bl, al                  ; 37 * i
        mov     es, [buffer]
        xor     di, di
        mov     cx, [size]
.byte:
        mov     ax, di
        mov     al, ah
        mov     dl, 11
        mul     dl
        add     ax, di                  ; AL: 11 * (j >> 8) + (j AND FFh)
        add     al, bl
        stosb
        loop    .byte
        ret

        PRINT_ROUTINE
        PRINT_HEX_ROUTINE
        PRINT_NUMBER_ROUTINE
        FAIL_ROUTINE

msg_mkdir:  db "MKDIR FAILED $"
msg_create: db "CREATE FAILED $"
msg_write:  db "WRITE FAILED $"
msg_close:  db "CLOSE FAILED $"
msg_short:  db "SHORT WRITE", 13, 10, "$"
msg_ok:     db "OK $"
msg_crlf:   db 13, 10, "$"
msg_done:   db "ALL DONE", 13, 10, "$"

file_tail:  db "\F00.DAT", 0
file_tail_end:
file_name:  times 80 db 0
digits:     dw 0

buffer:     dw 0
index:      dw 0
size:       dw 0
wanted:     dw 0
handle:     dw 0
