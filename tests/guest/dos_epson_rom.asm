; Under DOS: writes the complement of the first word of each 16 KB page from C0000h to DC000h and reads it
; back, then puts the word back as it was. Prints a line for each page, "C0000h RAM" when the write held and
; "C0000h ROM" when it did not.

%include "dos.inc"

start:
        cld
        mov     bx, 0C000h
.page:
        mov     es, bx
        cli
        mov     ax, [es:0]
        mov     cx, ax
        not     ax
        mov     [es:0], ax
        mov     dx, [es:0]
        mov     [es:0], cx
        sti
        push    dx
        push    ax
        mov     ax, bx
        call    print_hex_word          ; the segment, as the address's first four digits
        PRINT   address_end
        pop     ax
        pop     dx
        cmp     ax, dx
        mov     dx, ram_text
        je      .show
        mov     dx, rom_text
.show:
        call    print
        add     bx, 0400h
        cmp     bx, 0E000h
        jb      .page
        EXIT

        PRINT_ROUTINE
        PRINT_HEX_ROUTINE

address_end:    db      "0h $"
ram_text:       db      "RAM", 13, 10, "$"
rom_text:       db      "ROM", 13, 10, "$"
