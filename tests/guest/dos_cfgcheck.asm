; Under DOS: what CONFIG.SYS made of it, and of the drivers and resident programs of the tests' own, on two
; lines. CFG: the break check, the drives (LASTDRIVE), the file handles of all tables (FILES), the disk
; buffers (BUFFERS), the bytes of the shell's environment, the top of the program's memory and the largest
; free block then in paragraphs. Then the counts of MGEBOX (its IOCTL read) and of HOOKS (INT 62h), or NONE.

%include "dos.inc"

        ; Only 4 KB of memory for this program: the rest is free.
        mov     ah, 4Ah
        mov     bx, 100h
        int     21h
        mov     sp, 0FFEh

        PRINT   break_text
        mov     ax, 3300h
        int     21h
        mov     al, dl
        xor     ah, ah
        call    print_number

        PRINT   drives_text
        mov     ah, 19h
        int     21h
        mov     dl, al
        mov     ah, 0Eh
        int     21h
        xor     ah, ah
        call    print_number

        PRINT   files_text
        mov     ah, 52h
        int     21h
        push    es
        push    bx
        les     bx, [es:bx + 4]         ; the first table of open files
        xor     ax, ax
.table:
        add     ax, [es:bx + 4]
        cmp     word [es:bx], 0FFFFh
        je      .tables_done
        les     bx, [es:bx]
        jmp     .table
.tables_done:
        call    print_number
        PRINT   buffers_text
        pop     bx
        pop     es
        mov     ax, [es:bx + 3Fh]
        call    print_number

        PRINT   environment_text
        mov     es, [16h]               ; the shell's PSP
        mov     ax, [es:2Ch]
        dec     ax
        mov     es, ax
        mov     ax, [es:3]
        shl     ax, 4
        call    print_number

        PRINT   top_text
        mov     ax, [2]
        call    print_hex_word
        PRINT   free_text
        mov     ah, 48h
        mov     bx, 0FFFFh
        int     21h
        mov     ax, bx
        call    print_number
        call    new_line

        ; The character device.
        PRINT   box_text
        mov     ax, 3D00h
        mov     dx, box_name
        int     21h
        jc      .no_box
        mov     bx, ax
        mov     ax, 4402h
        mov     cx, 8
        mov     dx, box_counts
        int     21h
        pushf
        mov     ah, 3Eh
        int     21h
        popf
        jc      .no_box
        PRINT_COUNT calls_text, box_counts
        PRINT_COUNT ticks_text, box_counts + 2
        PRINT   memory_text
        mov     al, [box_counts + 6]
        call    print_hex_byte
        PRINT   waiting_text
        mov     al, [box_counts + 7]
        xor     ah, ah
        call    print_number
        jmp     .hooks
.no_box:
        PRINT   none_text
.hooks:
        PRINT   hooks_text
        xor     ax, ax
        mov     es, ax
        les     bx, [es:62h * 4]
        cmp     word [es:bx - 2], "HK"
        jne     .no_hooks
        int     62h
        push    bx
        push    ax
        PRINT   keys_text
        pop     ax
        call    print_number
        PRINT   vsyncs_text
        pop     ax
        call    print_number
        jmp     .end
.no_hooks:
        PRINT   none_text
.end:
        call    new_line
        EXIT

        PRINT_NUMBER_ROUTINE
        PRINT_HEX_ROUTINE
        CHARACTER_ROUTINE

break_text:     db      "CFG BREAK=$"
drives_text:    db      " DRIVES=$"
files_text:     db      " FILES=$"
buffers_text:   db      " BUFFERS=$"
environment_text: db    " ENV=$"
top_text:       db      " TOP=$"
free_text:      db      " FREE=$"
box_text:       db      "BOX$"
calls_text:     db      " CALLS=$"
ticks_text:     db      " TICKS=$"
memory_text:    db      " MEM=$"
waiting_text:   db      " WAITING=$"
hooks_text:     db      " HOOKS$"
keys_text:      db      " KEYS=$"
vsyncs_text:    db      " VSYNCS=$"
none_text:      db      " NONE$"
box_name:       db      "MGEBOX", 0
box_counts:     times 8 db 0
