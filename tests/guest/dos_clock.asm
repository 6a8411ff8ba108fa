; Under DOS: sets the date and time through INT 21h and reads them back, through DOS and through the BIOS's
; calendar (INT 1Ch AH=00h), writes STAMP.TXT at a known time, then lets the clock run over the ends of a day,
; a month and a year from 23:59:58 and checks the new date and its day of the week. Prints a line for each
; case that differs, then GOOD=<cases that held> and DONE.

%include "dos.inc"

start:
        ; Set and read back at once; the file written now carries this time.
        mov     cx, 2001
        mov     dx, 0203h
        mov     ah, 2Bh
        int     21h
        mov     cx, 0405h
        mov     dx, 0600h
        mov     ah, 2Dh
        int     21h
        mov     ah, 2Ch
        int     21h
        mov     [got_time], cx
        mov     [got_time + 2], dx
        mov     ah, 00h
        push    ds
        pop     es
        mov     bx, bios_time
        int     1Ch
        cmp     word [got_time], 0405h
        jne     .time_bad
        cmp     byte [got_time + 3], 6
        jb      .time_bad
        cmp     byte [got_time + 3], 7
        ja      .time_bad
        cmp     word [bios_time + 3], 0504h
        jne     .time_bad
        inc     word [good]
        jmp     .stamp
.time_bad:
        PRINT   time_bad_text
        mov     ax, [got_time]
        call    print_hex_word
        mov     ax, [got_time + 2]
        call    print_hex_word
        PRINT   bios_text
        call    print_bios
        PRINT   crlf

.stamp:
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, stamp_name
        int     21h
        jc      .stamp_bad
        mov     bx, ax
        mov     ah, 40h
        mov     cx, 1
        mov     dx, stamp_name
        int     21h
        mov     ah, 3Eh
        int     21h
        jmp     .cases
.stamp_bad:
        PRINT   stamp_bad_text

.cases:
        mov     si, cases
.next_case:
        cmp     word [si], 0
        je      .done
        mov     cx, [si]
        mov     dh, [si + 2]
        mov     dl, [si + 3]
        mov     ah, 2Bh
        int     21h
        mov     cx, 173Bh               ; 23:59
        mov     dx, 3A00h               ; :58.00
        cmp     byte [si + 12], 0
        jne     .set_time
        mov     cx, 0C00h               ; noon: no day ends meanwhile
        mov     dx, 0
.set_time:
        mov     ah, 2Dh
        int     21h
        cmp     byte [si + 12], 0
        je      .read

        ; Until the day changes, or five seconds have gone by without.
        mov     byte [seconds_left], 6
        mov     ah, 2Ch
        int     21h
        mov     [last_second], dh
.wait:
        mov     ah, 2Ah
        int     21h
        cmp     dl, [si + 3]
        jne     .read
        mov     ah, 2Ch
        int     21h
        cmp     dh, [last_second]
        je      .wait
        mov     [last_second], dh
        dec     byte [seconds_left]
        jnz     .wait

.read:
        mov     ah, 2Ah
        int     21h
        mov     [got_date], cx
        mov     [got_date + 2], dx
        mov     [got_date + 4], al
        mov     ah, 00h
        push    ds
        pop     es
        mov     bx, bios_time
        int     1Ch
        mov     ax, [si + 4]
        cmp     ax, [got_date]
        jne     .bad
        mov     al, [si + 6]
        cmp     al, [got_date + 3]
        jne     .bad
        mov     al, [si + 7]
        cmp     al, [got_date + 2]
        jne     .bad
        mov     al, [si + 8]
        cmp     al, [got_date + 4]
        jne     .bad
        mov     al, [si + 9]
        cmp     al, [bios_time]
        jne     .bad
        mov     al, [bios_time + 1]         ; DOS gives the BIOS no day of the week
        xor     al, [si + 10]
        test    al, 0F0h
        jnz     .bad
        mov     al, [si + 11]
        cmp     al, [bios_time + 2]
        jne     .bad
        inc     word [good]
        jmp     .case_done
.bad:
        PRINT   bad_text
        mov     ax, [si + 4]
        call    print_hex_word
        mov     dl, ' '
        mov     ah, 02h
        int     21h
        mov     al, [si + 6]
        call    print_hex_byte
        mov     al, [si + 7]
        call    print_hex_byte
        PRINT   dos_text
        mov     ax, [got_date]
        call    print_hex_word
        mov     dl, ' '
        mov     ah, 02h
        int     21h
        mov     al, [got_date + 3]
        call    print_hex_byte
        mov     al, [got_date + 2]
        call    print_hex_byte
        mov     dl, ' '
        mov     ah, 02h
        int     21h
        mov     al, [got_date + 4]
        call    print_hex_byte
        PRINT   bios_text
        call    print_bios
        PRINT   crlf
.case_done:
        add     si, CASE_SIZE
        jmp     .next_case

.done:
        ; The BIOS itself, with its day of the week: a Friday's end.
        push    ds
        pop     es
        mov     ah, 01h
        mov     bx, bios_set
        int     1Ch
        mov     byte [seconds_left], 6
.bios_wait:
        mov     ah, 00h
        mov     bx, bios_time
        int     1Ch
        cmp     byte [bios_time + 2], 01h
        je      .bios_read
        mov     al, [bios_time + 5]
        cmp     al, [last_second]
        je      .bios_wait
        mov     [last_second], al
        dec     byte [seconds_left]
        jnz     .bios_wait
.bios_read:
        mov     si, bios_time
        mov     di, bios_want
        mov     cx, 5
        repe cmpsb
        jne     .bios_bad
        inc     word [good]
        jmp     .report
.bios_bad:
        PRINT   bios_bad_text
        call    print_bios
        PRINT   crlf
.report:
        PRINT   good_text
        mov     ax, [good]
        call    print_number
        PRINT   done_text
        EXIT

; The six bytes of the BIOS's time, in hexadecimal.
print_bios:
        push    si
        mov     si, bios_time
        mov     cx, 6
.byte:
        lodsb
        push    cx
        call    print_hex_byte
        pop     cx
        loop    .byte
        pop     si
        ret

        PRINT_NUMBER_ROUTINE
        PRINT_HEX_ROUTINE

; year, month, day set; year, month, day and day of week expected; the BIOS's year, month and day of week,
; and day expected; whether the clock runs over midnight first.
CASE_SIZE equ 13
%macro case 11
        dw      %1
        db      %2, %3
        dw      %4
        db      %5, %6, %7
        db      %8, %9, %10
        db      %11
%endmacro
cases:
        case    2001, 2, 3,   2001, 2, 3, 6,    01h, 26h, 03h, 0
        case    1999, 12, 31, 2000, 1, 1, 6,    00h, 16h, 01h, 1
        case    2024, 2, 28,  2024, 2, 29, 4,   24h, 24h, 29h, 1
        case    2023, 2, 28,  2023, 3, 1, 3,    23h, 33h, 01h, 1
        case    2000, 2, 28,  2000, 2, 29, 2,   00h, 22h, 29h, 1
        case    2000, 2, 29,  2000, 3, 1, 3,    00h, 33h, 01h, 1
        case    2024, 4, 30,  2024, 5, 1, 3,    24h, 53h, 01h, 1
        case    2024, 12, 31, 2025, 1, 1, 3,    25h, 13h, 01h, 1
        case    2079, 12, 30, 2079, 12, 31, 0,  79h, 0C0h, 31h, 1
        dw      0

bios_set        db      99h, 0C5h, 31h, 23h, 59h, 58h
bios_want       db      00h, 16h, 01h, 00h, 00h
bios_bad_text   db      "BIOS BAD $"
stamp_name      db      "A:\STAMP.TXT", 0
time_bad_text   db      "TIME BAD DOS=$"
stamp_bad_text  db      "STAMP NOT WRITTEN", 13, 10, '$'
bad_text        db      "BAD WANT=$"
dos_text        db      " DOS=$"
bios_text       db      " BIOS=$"
good_text       db      "GOOD=$"
done_text       db      " DONE", 13, 10, '$'
crlf            db      13, 10, '$'

good            dw      0
seconds_left    db      0
last_second     db      0
got_time        dw      0, 0
got_date        db      0, 0, 0, 0, 0
bios_time       times 6 db 0
