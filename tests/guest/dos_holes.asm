; Under DOS: what a program finds where nothing is fitted, as installers and memory managers probe it.
;   GATE= the gate of address line 20 as a program tests it (W: FFFF:0400h wraps onto 0000:03F0h, O: it
;         does not) and port F2h, as DOS left it, after OUT F2h, after OUT F6h 03h (the gate closed), after
;         OUT F6h 02h (open) and after OUT F6h 03h again; then the gate as DOS left it
;   MEM=  for each of C0000h C4000h C8000h CC000h D0000h D8000h: the byte there, the word, and W when
;         its complement written there reads back, else '-' (the byte is put back)
;   ROM=  the same for E0000h E8000h F0000h F8000h, and E0000h again with port 6Ah in the 16-colour mode
;   BOARDS= the byte and the word read at each of 088h 188h 18Ch 288h 388h 08Eh A460h
;   FREE= the same at 7F7Fh and 0E01h, which nothing decodes, and at F2h and F6h

%include "dos.inc"

LOW_CELL        equ     03F0h           ; vector FCh
HIGH_CELL       equ     0400h           ; FFFF:0400h is 1003F0h, or 003F0h with the line off

start:
        cld
        PRINT   gate_text
        in      al, 0F2h
        mov     [as_left], al
        call    gate
        out     0F2h, al
        call    gate
        mov     al, 03h
        out     0F6h, al
        call    gate
        mov     al, 02h
        out     0F6h, al
        call    gate
        mov     al, 03h
        out     0F6h, al
        call    gate
        ; As DOS had it: line 20 was off when F2h read FFh.
        cmp     byte [as_left], 0FFh
        jne     .left_on
        mov     al, 03h
        out     0F6h, al
        jmp     .left
.left_on:
        out     0F2h, al
.left:
        PRINT   crlf

        PRINT   mem_text
        mov     si, segments
        call    probe_all
        PRINT   crlf
        PRINT   rom_text
        call    probe_all
        mov     al, 01h                 ; 16 colours: plane E at E0000h
        out     6Ah, al
        mov     ax, 0E000h
        call    probe
        xor     al, al
        out     6Ah, al
        PRINT   crlf

        PRINT   boards_text
        mov     si, board_ports
        call    read_ports
        PRINT   crlf
        PRINT   free_text
        call    read_ports
        PRINT   crlf
        EXIT

; probe_all: probe at each segment of the list at SI, which ends in a 0; leaves SI behind the 0.
probe_all:
        lodsw
        test    ax, ax
        jz      .done
        call    probe
        jmp     probe_all
.done:  ret

; read_ports: the byte and the word at each port of the list at SI, which ends in a 0; leaves SI behind it.
read_ports:
.port:
        lodsw
        test    ax, ax
        jz      .ports_done
        mov     dx, ax
        in      al, dx
        call    print_hex_byte
        mov     dl, '/'
        call    put_char
        mov     dx, [si - 2]
        in      ax, dx
        call    print_hex_word
        call    space
        jmp     .port
.ports_done:
        ret

; gate: prints W or O as the line wraps or not, and port F2h, then a blank. Keeps AX.
gate:
        push    ax
        push    ds
        push    es
        cli
        push    0
        pop     ds
        push    0FFFFh
        pop     es
        mov     bx, [LOW_CELL]
        mov     cx, [es:HIGH_CELL]
        mov     word [LOW_CELL], 1111h
        mov     word [es:HIGH_CELL], 2222h
        mov     ax, [LOW_CELL]
        mov     [es:HIGH_CELL], cx
        mov     [LOW_CELL], bx
        sti
        pop     es
        pop     ds
        mov     dl, 'W'
        cmp     ax, 2222h
        je      .put
        mov     dl, 'O'
.put:   call    put_char
        in      al, 0F2h
        call    print_hex_byte
        call    space
        pop     ax
        ret

; probe: the byte, the word and W or '-' at AX:0000, and a blank.
probe:
        push    si
        push    es
        mov     es, ax
        mov     al, [es:0]
        mov     ah, al
        call    print_hex_byte
        mov     dl, '/'
        call    put_char
        mov     bx, [es:0]
        xchg    ax, bx
        call    print_hex_word
        xchg    ax, bx
        not     al
        mov     [es:0], al
        mov     dl, '-'
        cmp     [es:0], al
        jne     .kept
        mov     dl, 'W'
.kept:  mov     [es:0], ah
        call    put_char
        call    space
        pop     es
        pop     si
        ret

        CHARACTER_ROUTINE
        PRINT_HEX_ROUTINE

gate_text:      db      "GATE=$"
mem_text:       db      "MEM=$"
rom_text:       db      "ROM=$"
boards_text:    db      "BOARDS=$"
free_text:      db      "FREE=$"
crlf:           db      13, 10, "$"
as_left:        db      0
segments:       dw      0C000h, 0C400h, 0C800h, 0CC00h, 0D000h, 0D800h, 0
                dw      0E000h, 0E800h, 0F000h, 0F800h, 0
board_ports:    dw      0088h, 0188h, 018Ch, 0288h, 0388h, 008Eh, 0A460h, 0
                dw      7F7Fh, 0E01h, 00F2h, 00F6h, 0
