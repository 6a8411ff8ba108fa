; Under DOS: what a memory manager looks at before it uses extended memory. Prints the size that the BIOS
; gives at 0000:0401h and the size found by a probe through the BIOS block move: a word at the end of each
; 128 KB above 1 MB, written from the top down and read back from the bottom up, counted until the first
; that does not hold. Then the gate of address line 20 as a program tests it, through FFFF:040Ch, which wraps
; onto vector FFh while the line is off, and the memory windows at C0000h over extended memory. Prints the
; values it read, for the test to compare.

%include "dos.inc"

UNITS           equ     120             ; 128 KB each, from 1 MB to 16 MB
HIGH_ALIAS      equ     040Ch           ; FFFF:040Ch is 1003FCh, or 003FCh with the line off
LOW_CELL        equ     03FCh
WINDOW_PAGE     equ     20h             ; in the window's bank 1: 120000h

; HIGH_READ: AX = the word at FFFF:HIGH_ALIAS. HIGH_WRITE value: stores the word there.
%macro HIGH_READ 0
        push    ds
        push    0FFFFh
        pop     ds
        mov     ax, [HIGH_ALIAS]
        pop     ds
%endmacro

%macro HIGH_WRITE 1
        push    ds
        push    0FFFFh
        pop     ds
        mov     word [HIGH_ALIAS], %1
        pop     ds
%endmacro

start:
        cld
        push    0
        pop     es
        PRINT   ext_text
        xor     ah, ah
        mov     al, [es:0401h]
        call    print_number

        ; The probe, from the top down.
        mov     bx, table
        mov     bp, UNITS
.write:
        dec     bp
        mov     ax, bp
        xor     ax, 5A00h
        mov     [cell], ax
        call    unit_end
        call    set_destination
        mov     ax, cell
        call    local_linear
        call    set_source
        mov     cx, 2
        call    block_move
        test    bp, bp
        jnz     .write
        ; and back up again.
        xor     bp, bp
.read:
        call    unit_end
        call    set_source
        mov     ax, cell
        call    local_linear
        call    set_destination
        mov     word [cell], 0
        mov     cx, 2
        call    block_move
        mov     ax, bp
        xor     ax, 5A00h
        cmp     ax, [cell]
        jne     .found
        inc     bp
        cmp     bp, UNITS
        jb      .read
.found:
        PRINT   found_text
        mov     ax, bp
        call    print_number
        PRINT   crlf
        mov     bx, table

        ; The gate.
        push    0
        pop     es
        push    word [es:LOW_CELL]
        push    word [es:LOW_CELL + 2]
        PRINT   gate_text
        in      al, 0F2h
        call    print_hex_byte                  ; off, as DOS left it
        call    space
        HIGH_WRITE 1111h
        mov     ax, [es:LOW_CELL]
        call    print_hex_word                  ; the write went to vector FFh
        call    space
        out     0F2h, al                        ; line 20 on
        in      al, 0F2h
        call    print_hex_byte
        call    space
        HIGH_WRITE 2222h
        mov     ax, [es:LOW_CELL]
        call    print_hex_word                  ; vector FFh keeps its 1111h
        call    space
        HIGH_READ
        call    print_hex_word                  ; 1 MB + 3FCh holds 2222h
        call    space
        ; The block move reads the same byte above 1 MB, and leaves the line off.
        mov     ax, HMA_CELL & 0FFFFh
        mov     dx, HMA_CELL >> 16
        call    set_source
        mov     ax, cell
        call    local_linear
        call    set_destination
        mov     cx, 2
        call    block_move
        mov     ax, [cell]
        call    print_hex_word                  ; 2222h
        call    space
        in      al, 0F2h
        call    print_hex_byte                  ; off again
        call    space
        HIGH_READ
        call    print_hex_word                  ; wrapped: 1111h
        call    space
        ; A move into the area above 1 MB, seen there once the line is on.
        mov     word [cell], 3333h
        mov     ax, cell
        call    local_linear
        call    set_source
        mov     ax, HMA_CELL & 0FFFFh
        mov     dx, HMA_CELL >> 16
        call    set_destination
        mov     cx, 2
        call    block_move
        mov     ax, [es:LOW_CELL]
        call    print_hex_word                  ; still 1111h
        call    space
        out     0F2h, al
        HIGH_READ
        call    print_hex_word                  ; 3333h
        ; Line 20 off again, as a move leaves it, and vector FFh as it was.
        mov     cx, 1
        call    block_move
        pop     word [es:LOW_CELL + 2]
        pop     word [es:LOW_CELL]
        PRINT   crlf

        ; The memory windows: bank 1, and window 0 at C0000h over 120000h.
        PRINT   window_text
        mov     dx, 08E9h
        mov     al, 1
        out     dx, al
        in      al, dx
        call    print_hex_byte
        test    al, al
        jnz     .no_windows
        call    space
        mov     dx, 08E1h
        mov     al, WINDOW_PAGE
        out     dx, al
        push    0C000h
        pop     es
        mov     word [es:0000h], 5741h
        mov     word [es:3FFEh], 4E44h
        mov     ax, 0
        mov     dx, 12h
        call    set_source
        mov     ax, buffer
        call    local_linear
        call    set_destination
        mov     cx, 4000h
        call    block_move
        mov     ax, [buffer]
        call    print_hex_word                  ; what the window wrote at 120000h
        call    space
        mov     ax, [buffer + 3FFEh]
        call    print_hex_word                  ; and at 123FFEh
        call    space
        mov     word [cell], 6B6Fh
        mov     ax, cell
        call    local_linear
        call    set_source
        mov     ax, 2000h
        mov     dx, 12h
        call    set_destination
        mov     cx, 2
        call    block_move
        mov     ax, [es:2000h]
        call    print_hex_word                  ; what the move wrote at 122000h, in the window
        call    space
        ; Bank 0: the window shows its own memory again.
        mov     dx, 08E9h
        xor     al, al
        out     dx, al
        mov     dx, 08E1h
        out     dx, al
        mov     dx, own_text
        cmp     word [es:0000h], 5741h
        jne     .own
        mov     dx, still_text
.own:
        call    print
.no_windows:
        PRINT   crlf
        EXIT

; DX:AX = 1 MB + 128 KB x BP + 1FFFEh: the last word of unit BP.
unit_end:
        mov     dx, bp
        add     dx, dx
        add     dx, 11h
        mov     ax, 0FFFEh
        ret

%include "dos_xmem.inc"

        CHARACTER_ROUTINE
        PRINT_ROUTINE
        PRINT_NUMBER_ROUTINE
        PRINT_HEX_ROUTINE

HMA_CELL        equ     100000h + LOW_CELL

ext_text        db      "EXT=$"
found_text      db      " FOUND=$"
gate_text       db      "GATE=$"
window_text     db      "WINDOW=$"
own_text        db      "OWN$"
still_text      db      "STILL$"
crlf            db      13, 10, "$"

        align   2
table:          XMEM_TABLE
cell            dw      0
buffer:
