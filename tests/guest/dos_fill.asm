; A DOS program that drives a disk to its limits, as utilities and batch files do.
;
;   DOSFILL R prefix   creates empty files prefix + F000.TMP, F001.TMP, ... until DOS refuses one, and
;                      prints how many it made and the error of the one refused: "MADE n ERR e"
;   DOSFILL F path     writes the file in chunks of CHUNK bytes until DOS writes less than it was given (the
;                      disk is full), and prints the bytes written in all, in hexadecimal, and what one more
;                      write then wrote: "WROTE hhhhhhhh THEN n"
;   DOSFILL V path     reads the file back in chunks of another size and compares every byte: "VERIFY hhhhhhhh"
;                      and the bytes read, or "DIFFERS AT hhhhhhhh"
;   DOSFILL U          copies standard input to standard output with the small letters made capitals
;
; Byte i of a file that F writes is i MOD 251, which no shift by a sector or a cluster leaves the same.

%include "dos.inc"

CHUNK      equ 3001
READ_CHUNK equ 1999
MODULUS    equ 251

start:
        cld
        MODE_AND_PATH mode, path
        mov     [path_end], si
        dec     word [path_end]

        mov     al, [mode]
        cmp     al, 'R'
        je      do_root
        cmp     al, 'F'
        je      do_fill
        cmp     al, 'V'
        je      do_verify
        cmp     al, 'U'
        je      do_upper
        mov     dx, msg_usage
        jmp     finish

; R -----------------------------------------------------------------------------------------------------

do_root:
        ; The name goes where the prefix ends.
        mov     di, [path_end]
        push    ds
        pop     es
        mov     si, name_template
        mov     cx, NAME_LENGTH
        rep     movsb
.next:
        mov     ax, [made]
        mov     di, [path_end]
        call    put_number_in_name
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, [path]
        int     21h
        jc      .refused
        mov     bx, ax
        mov     ah, 3Eh
        int     21h
        inc     word [made]
        cmp     word [made], 1000
        jb      .next
        xor     ax, ax
.refused:
        push    ax
        mov     dx, msg_made
        call    print
        mov     ax, [made]
        call    print_number
        mov     dx, msg_err
        call    print
        pop     ax
        call    print_hex_byte
        mov     dx, msg_end
        jmp     finish

; Puts AX (below 1000) as three digits at DI + 1, behind the F.
put_number_in_name:
        mov     bl, 10
        div     bl
        add     ah, '0'
        mov     [di + 3], ah
        xor     ah, ah
        div     bl
        add     ah, '0'
        mov     [di + 2], ah
        add     al, '0'
        mov     [di + 1], al
        ret

; F -----------------------------------------------------------------------------------------------------

do_fill:
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, [path]
        int     21h
        OR_FAIL msg_create
        mov     [handle], ax
.chunk:
        call    write_chunk
        OR_FAIL msg_write
        add     [total_lo], ax
        adc     word [total_hi], 0
        cmp     ax, CHUNK
        je      .chunk
        ; What it did not take must come first in the next chunk, which DOS should then refuse whole.
        call    phase_of_total
        call    write_chunk
        jnc     .again
        mov     ax, 0FFFFh
.again:
        mov     [then], ax
        mov     bx, [handle]
        mov     ah, 3Eh
        int     21h
        OR_FAIL msg_close
        mov     dx, msg_wrote
        call    print
        mov     ax, [total_hi]
        call    print_hex_word
        mov     ax, [total_lo]
        call    print_hex_word
        mov     dx, msg_then
        call    print
        mov     ax, [then]
        call    print_number
        mov     dx, msg_end
        jmp     finish

; Writes the next CHUNK bytes from the phase on: carry, and AX the count written or the error, as DOS
; leaves them.
write_chunk:
        mov     di, buffer
        mov     cx, CHUNK
        call    generate
        mov     bx, [handle]
        mov     cx, CHUNK
        mov     dx, buffer
        mov     ah, 40h
        int     21h
        ret

; The phase to go on from: the total written so far MOD 251.
phase_of_total:
        mov     dx, [total_hi]
        mov     ax, [total_lo]
        mov     bx, MODULUS
        push    ax
        mov     ax, dx
        xor     dx, dx
        div     bx
        pop     ax
        div     bx
        mov     [phase], dl
        ret

; Fills CX bytes at DS:DI from the phase on, and moves the phase on.
generate:
        push    ds
        pop     es
        mov     al, [phase]
.byte:
        stosb
        inc     al
        cmp     al, MODULUS
        jb      .same
        xor     al, al
.same:
        loop    .byte
        mov     [phase], al
        ret

; V -----------------------------------------------------------------------------------------------------

do_verify:
        mov     ax, 3D00h
        mov     dx, [path]
        int     21h
        OR_FAIL msg_open
        mov     [handle], ax
.chunk:
        mov     bx, [handle]
        mov     cx, READ_CHUNK
        mov     dx, buffer
        mov     ah, 3Fh
        int     21h
        OR_FAIL msg_read
        test    ax, ax
        jz      .at_end
        mov     cx, ax
        mov     si, buffer
        mov     bl, [phase]
.compare:
        lodsb
        cmp     al, bl
        jne     .differs
        inc     word [total_lo]
        jnz     .carried
        inc     word [total_hi]
.carried:
        inc     bl
        cmp     bl, MODULUS
        jb      .same
        xor     bl, bl
.same:
        loop    .compare
        mov     [phase], bl
        jmp     .chunk
.differs:
        mov     dx, msg_differs
        jmp     .report
.at_end:
        mov     bx, [handle]
        mov     ah, 3Eh
        int     21h
        mov     dx, msg_verify
.report:
        call    print
        mov     ax, [total_hi]
        call    print_hex_word
        mov     ax, [total_lo]
        call    print_hex_word
        mov     dx, msg_end
        jmp     finish

; U -----------------------------------------------------------------------------------------------------

do_upper:
        xor     bx, bx
        mov     cx, READ_CHUNK
        mov     dx, buffer
        mov     ah, 3Fh
        int     21h
        jc      .done
        test    ax, ax
        jz      .done
        mov     cx, ax
        mov     bp, ax
        mov     si, buffer
.letter:
        mov     al, [si]
        cmp     al, 'a'
        jb      .kept
        cmp     al, 'z'
        ja      .kept
        sub     byte [si], 'a' - 'A'
.kept:
        inc     si
        loop    .letter
        mov     cx, bp
        mov     bx, 1
        mov     dx, buffer
        mov     ah, 40h
        int     21h
        jmp     do_upper
.done:
        EXIT

; Output ------------------------------------------------------------------------------------------------

        PRINT_ROUTINE
        PRINT_NUMBER_ROUTINE
        PRINT_HEX_ROUTINE
        FAIL_ROUTINE

name_template   db      'F000.TMP', 0
NAME_LENGTH     equ     $ - name_template

msg_usage       db      'DOSFILL R|F|V|U path', 13, 10, '$'
msg_made        db      'MADE $'
msg_err         db      ' ERR $'
msg_wrote       db      'WROTE $'
msg_then        db      ' THEN $'
msg_verify      db      'VERIFY $'
msg_differs     db      'DIFFERS AT $'
msg_create      db      'FAIL create $'
msg_open        db      'FAIL open $'
msg_write       db      'FAIL write $'
msg_read        db      'FAIL read $'
msg_close       db      'FAIL close $'
msg_end         db      13, 10, '$'

mode            db      0
phase           db      0
path            dw      0
path_end        dw      0
handle          dw      0
made            dw      0
then            dw      0
total_lo        dw      0
total_hi        dw      0

buffer:
