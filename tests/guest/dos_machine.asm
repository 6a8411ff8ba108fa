; Under DOS: what the machine tells a program about itself, as setup programs and drivers read it, on one
; line each:
;   TOP= the segment where DOS's memory ends, past its last memory block, from the BIOS's memory size
;   WORK= the BIOS work area's bytes 0480h 0500h 0501h 0401h 0594h 054Ch 054Dh 053Ch 05AEh and word 055Ch
;   PORTS= the DIP switches of port 31h, the sound board's identity at A460h and the status at 188h

%include "dos.inc"
%include "board86.inc"

start:
        cld
        PRINT   top_text
        mov     ah, 52h                 ; the first memory block's segment stands before the list of lists
        int     21h
        mov     ax, [es:bx - 2]
        mov     cx, 1000h               ; no chain is longer
.block:
        mov     es, ax
        inc     ax
        add     ax, [es:3]
        cmp     byte [es:0], 'Z'
        loopne  .block
        call    print_hex_word
        call    new_line

        PRINT   work_text
        PRINT_WORK_BYTES work_bytes
        mov     ax, [es:055Ch]
        call    print_hex_word
        call    new_line

        PRINT   ports_text
        in      al, 31h
        call    print_hex_byte
        call    space
        mov     dx, BOARD_MODE
        in      al, dx
        call    print_hex_byte
        call    space
        mov     dx, 0188h
        in      al, dx
        call    print_hex_byte
        call    new_line
        EXIT

        CHARACTER_ROUTINE

        PRINT_HEX_ROUTINE

work_bytes:     dw      0480h, 0500h, 0501h, 0401h, 0594h, 054Ch, 054Dh, 053Ch, 05AEh, 0
top_text:       db      "TOP=$"
work_text:      db      "WORK=$"
ports_text:     db      "PORTS=$"
