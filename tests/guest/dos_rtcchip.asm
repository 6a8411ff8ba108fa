; Under DOS: drives the calendar chip at port 20h itself, as clock programs do, below the BIOS, its data coming
; back in bit 0 of port 33h. Reads the time bit by bit with the chip's own commands (40 bits) and with commands
; clocked in serially (48 bits, with the year), and checks each against the BIOS's calendar (INT 1Ch AH=00h);
; reads it slowly, a frame for each byte, while the seconds go by; shifts in a new date and time, strobes
; "time set" and checks what the BIOS and DOS show then and after the year has run out; and holds the counter
; with "time set" for some seconds: the time stands still until another command, or the BIOS's next read,
; lets it go on. Prints a line for each case that differs, then GOOD=<cases that held> and DONE.

%include "dos.inc"

CLOCK_PORT      equ     20h
DATA_OUT_PORT   equ     33h
GDC_STATUS      equ     60h
VSYNC           equ     20h

STROBE          equ     08h
CLK             equ     10h
DATA_IN         equ     20h

HOLD            equ     0
SHIFT           equ     1
TIME_SET        equ     2
TIME_READ       equ     3
SERIAL          equ     7

start:
        ; The chip's time against the BIOS's: the month through the second with 40 bits, the year too with 48.
        mov     byte [serial], 0
        mov     byte [bit_count], 40
        mov     dx, read40_text
        call    check_against_bios
        mov     byte [serial], 1
        mov     byte [bit_count], 48
        mov     dx, read48_text
        call    check_against_bios

        ; Slow reads, each over several frames: every one a whole time, each second after the one before.
        call    slow_reads

        ; 23:59:58 on Friday, 31 December 1999, shifted in serially with its year.
        mov     si, new_year_eve
        call    set_chip
        mov     al, HOLD
        call    command
        call    read_bios
        mov     si, new_year_eve
        mov     dx, set_text
        call    check_bios_near
        ; DOS's date and time come from the same clock.
        mov     ah, 2Ah
        int     21h
        cmp     cx, 1999
        jne     .dos_bad
        cmp     dx, 0C1Fh
        jne     .dos_bad
        cmp     al, 5
        jne     .dos_bad
        mov     ah, 2Ch
        int     21h
        cmp     cx, 173Bh
        jne     .dos_bad
        inc     word [good]
        jmp     .roll
.dos_bad:
        PRINT   dos_bad_text

.roll:
        ; Three seconds later it is a new year, a Saturday.
        mov     cx, 170
        call    wait_vsyncs
        mov     ah, 2Ah
        int     21h
        cmp     cx, 2000
        jne     .roll_bad
        cmp     dx, 0101h
        jne     .roll_bad
        cmp     al, 6
        jne     .roll_bad
        inc     word [good]
        jmp     .hold
.roll_bad:
        PRINT   roll_bad_text

.hold:
        ; Thursday, 27 February, 08:30:45, 40 bits shifted in with the chip's own commands, which leave the
        ; year. The counter holds for some three seconds with "time set" and goes on after "register hold".
        mov     byte [serial], 0
        mov     byte [bit_count], 40
        mov     si, february
        call    set_chip
        mov     cx, 170
        call    wait_vsyncs
        mov     al, HOLD
        call    command
        mov     di, chip_time
        call    read_chip
        mov     si, february + 1
        mov     di, chip_time + 1
        mov     cx, 5
        repe cmpsb
        jne     .hold_bad
        call    read_bios
        cmp     byte [bios_time], 00h   ; the year 2000 that the clock had run into
        jne     .hold_bad
        inc     word [good]
        jmp     .going_on
.hold_bad:
        PRINT   hold_bad_text
        call    print_chip
        PRINT   crlf

.going_on:
        ; Let go, it counts again: three seconds on, 08:30:47 to 08:30:49.
        mov     cx, 170
        call    wait_vsyncs
        mov     di, chip_time
        call    read_chip
        mov     si, february + 1
        mov     di, chip_time + 1
        mov     cx, 4
        repe cmpsb
        jne     .going_on_bad
        mov     al, [chip_time + 5]
        cmp     al, 47h
        jb      .going_on_bad
        cmp     al, 49h
        ja      .going_on_bad
        inc     word [good]
        jmp     .bios_lets_go
.going_on_bad:
        PRINT   going_on_bad_text
        call    print_chip
        PRINT   crlf

.bios_lets_go:
        ; Held again and left so, the BIOS's next read, which drives the chip too, lets it go on: three
        ; seconds after DOS's time is read, it is three seconds on, or two.
        mov     si, february
        call    set_chip
        mov     ah, 2Ch
        int     21h
        mov     [dos_second], dh
        mov     cx, 170
        call    wait_vsyncs
        mov     ah, 2Ch
        int     21h
        sub     dh, [dos_second]
        cmp     dh, 2
        jb      .bios_bad
        cmp     dh, 3
        ja      .bios_bad
        inc     word [good]
        jmp     .done
.bios_bad:
        PRINT   bios_bad_text

.done:
        PRINT   good_text
        mov     ax, [good]
        call    print_number
        PRINT   done_text
        EXIT

; The chip's time against the BIOS's, read between two reads of the chip that agree. The text at DX names
; the case.
check_against_bios:
        mov     [case_text], dx
        mov     byte [tries], 5
.again:
        mov     di, chip_time
        call    read_chip
        call    read_bios
        mov     di, chip_time2
        call    read_chip
        mov     si, chip_time
        mov     di, chip_time2
        mov     cx, 6
        repe cmpsb
        je      .compare
        dec     byte [tries]
        jnz     .again
.compare:
        mov     si, chip_time
        mov     di, bios_time
        mov     cx, 6
        cmp     byte [bit_count], 48
        je      .whole
        inc     si
        inc     di
        dec     cx
.whole:
        repe cmpsb
        jne     .bad
        inc     word [good]
        ret
.bad:
        mov     dx, [case_text]
        call    print
        call    print_chip
        PRINT   bios_text
        call    print_bios
        PRINT   crlf
        ret

; The BIOS's time against the six bytes at SI: the same up to the minute, the second that or the next. The
; text at DX names the case.
check_bios_near:
        push    si
        mov     di, bios_time
        mov     cx, 5
        repe cmpsb
        pop     si
        jne     .bad
        mov     al, [bios_time + 5]
        sub     al, [si + 5]
        cmp     al, 1
        ja      .bad
        inc     word [good]
        ret
.bad:
        call    print
        PRINT   bios_text
        call    print_bios
        PRINT   crlf
        ret

; Twenty reads, a frame after each byte: each second the one before or the next, and three or more seconds
; seen in all.
slow_reads:
        mov     byte [serial], 1
        mov     byte [bit_count], 48
        mov     byte [slow], 1
        mov     di, chip_time
        call    read_chip
        mov     byte [seconds_seen], 1
        mov     byte [slow_bad], 0
        mov     cx, 20
.read:
        push    cx
        mov     di, chip_time2
        call    read_chip
        mov     si, chip_time
        mov     di, chip_time2
        mov     cx, 5
        repe cmpsb
        jne     .bad                    ; no minute changes in so short a while, nor anything above it
        mov     al, [chip_time2 + 5]
        cmp     al, 59h
        ja      .bad
        mov     ah, al
        and     ah, 0Fh
        cmp     ah, 9
        ja      .bad
        cmp     al, [chip_time + 5]
        je      .next
        mov     al, [chip_time + 5]
        add     al, 1
        daa
        cmp     al, [chip_time2 + 5]
        jne     .bad
        inc     byte [seconds_seen]
        mov     [chip_time + 5], al
        jmp     .next
.bad:
        mov     byte [slow_bad], 1
.next:
        pop     cx
        loop    .read
        mov     byte [slow], 0
        cmp     byte [slow_bad], 0
        jne     .print_bad
        cmp     byte [seconds_seen], 3
        jb      .print_bad
        inc     word [good]
        ret
.print_bad:
        PRINT   slow_bad_text
        mov     al, [seconds_seen]
        call    print_hex_byte
        PRINT   space
        mov     si, chip_time2
        call    print_six
        PRINT   crlf
        ret

; Writes AL to the chip's port.
chip:
        out     CLOCK_PORT, al
        ret

; Strobes the command in AL: with the chip's own lines, or clocked in serially, lowest bit first, when the
; byte `serial` is set. Changes AX and CX.
command:
        cmp     byte [serial], 0
        je      .strobe
.serial:
        mov     ah, al
        mov     cx, 4
.bit:
        mov     al, ah
        and     al, 1
        shl     al, 5
        or      al, SERIAL
        call    chip
        or      al, CLK
        call    chip
        and     al, ~CLK
        call    chip
        shr     ah, 1
        loop    .bit
        mov     al, SERIAL
.strobe:
        call    chip
        or      al, STROBE
        call    chip
        and     al, ~STROBE
        jmp     chip

; The lines with which the bits are clocked: the shift command, or the serial one.
shift_lines:
        mov     al, SHIFT
        cmp     byte [serial], 0
        je      .done
        mov     al, SERIAL
.done:
        ret

; Reads the chip's time into the six bytes at DI, the year first as the BIOS gives them: "time read",
; "shift", then `bit_count` bits, the second's lowest first. With `slow` set, waits a frame after each byte.
read_chip:
        push    di
        mov     cx, 3
        xor     ax, ax
        rep stosw
        pop     di
        mov     al, TIME_READ
        call    command
        mov     al, SHIFT
        call    command
        xor     bx, bx                  ; the bit's number
.bit:
        in      al, DATA_OUT_PORT
        test    al, 1
        jz      .clock
        mov     si, bx
        shr     si, 3
        neg     si
        mov     cl, bl
        and     cl, 7
        mov     al, 1
        shl     al, cl
        add     si, di
        or      [si + 5], al
.clock:
        call    shift_lines
        call    chip
        or      al, CLK
        call    chip
        and     al, ~CLK
        call    chip
        inc     bx
        cmp     byte [slow], 0
        je      .fast
        test    bl, 7
        jnz     .fast
        push    cx
        mov     cx, 1
        call    wait_vsyncs
        pop     cx
.fast:
        cmp     bl, [bit_count]
        jb      .bit
        ret

; Shifts the six bytes at SI into the chip, `bit_count` of them from the second's lowest bit, and strobes "time set".
set_chip:
        mov     al, SHIFT
        call    command
        xor     bx, bx
.bit:
        mov     di, bx
        shr     di, 3
        neg     di
        add     di, si
        mov     al, [di + 5]
        mov     cl, bl
        and     cl, 7
        shr     al, cl
        and     al, 1
        shl     al, 5
        mov     ah, al
        call    shift_lines
        or      al, ah
        call    chip
        or      al, CLK
        call    chip
        and     al, ~CLK
        call    chip
        inc     bx
        cmp     bl, [bit_count]
        jb      .bit
        mov     al, TIME_SET
        jmp     command

read_bios:
        push    ds
        pop     es
        mov     bx, bios_time
        mov     ah, 00h
        int     1Ch
        ret

; Waits for CX starts of the vertical sync.
wait_vsyncs:
.in_sync:
        in      al, GDC_STATUS
        test    al, VSYNC
        jnz     .in_sync
.out_of_sync:
        in      al, GDC_STATUS
        test    al, VSYNC
        jz      .out_of_sync
        loop    .in_sync
        ret

print_chip:
        mov     si, chip_time
        jmp     print_six
print_bios:
        mov     si, bios_time
print_six:
        mov     cx, 6
.byte:
        lodsb
        call    print_hex_byte
        loop    .byte
        ret

        PRINT_ROUTINE
        PRINT_NUMBER_ROUTINE
        PRINT_HEX_ROUTINE

new_year_eve:   db      99h, 0C5h, 31h, 23h, 59h, 58h
february:       db      00h, 24h, 27h, 08h, 30h, 45h

read40_text:    db      "READ40 BAD $"
read48_text:    db      "READ48 BAD $"
slow_bad_text:  db      "SLOW BAD $"
set_text:       db      "SET BAD $"
dos_bad_text:   db      "DOS BAD", 13, 10, "$"
roll_bad_text:  db      "ROLL BAD", 13, 10, "$"
hold_bad_text:  db      "HOLD BAD $"
going_on_bad_text: db   "GOING ON BAD $"
bios_bad_text:  db      "BIOS BAD", 13, 10, "$"
bios_text:      db      " BIOS $"
good_text:      db      "GOOD=$"
done_text:      db      " DONE", 13, 10, "$"
space:          db      " $"
crlf:           db      13, 10, "$"

good:           dw      0
case_text:      dw      0
serial:         db      0
bit_count:      db      40
slow:           db      0
tries:          db      0
seconds_seen:   db      0
slow_bad:       db      0
dos_second:     db      0
chip_time:      times 6 db 0
chip_time2:     times 6 db 0
bios_time:      times 6 db 0
