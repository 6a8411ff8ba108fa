; Under DOS: the printer four ways. DOS's character output to the printer (INT 21h AH=05h), the BIOS's
; status, character and string services (INT 1Ah AH=12h, 11h and 30h), a handle on PRN written with
; INT 21h AH=40h, and DOS's output status of that handle (INT 21h AX=4407h). It prints what each answered:
; "S=" the status's AH, "C=" the character's AH, "T=" the string's AH and CX, "W=" the bytes written,
; "O=" the output status in AL.

%include "dos.inc"

        PRINT   start_text

        mov     dl, 'A'
        mov     ah, 05h
        int     21h
        mov     dl, 'B'
        mov     ah, 05h
        int     21h

        PRINT   status_text
        mov     ah, 12h
        int     1Ah
        mov     al, ah
        call    print_hex_byte

        PRINT   char_text
        mov     ax, 1100h | 'C'
        int     1Ah
        mov     al, ah
        call    print_hex_byte

        PRINT   string_text
        mov     bx, string
        mov     cx, 2
        mov     ah, 30h
        int     1Ah
        mov     al, ah
        call    print_hex_byte
        mov     al, ' '
        mov     dl, al
        mov     ah, 02h
        int     21h
        mov     ax, cx
        call    print_hex_word

        mov     dx, prn_name
        mov     ax, 3D01h               ; open for writing
        int     21h
        jc      .no_handle
        mov     [handle], ax
        PRINT   write_text
        mov     bx, [handle]
        mov     dx, written
        mov     cx, 3
        mov     ah, 40h
        int     21h
        jnc     .wrote
        mov     ax, 0EEEEh
.wrote: call    print_hex_word
        PRINT   output_text
        mov     bx, [handle]
        mov     ax, 4407h
        int     21h
        call    print_hex_byte
        mov     bx, [handle]
        mov     ah, 3Eh
        int     21h
        jmp     .done
.no_handle:
        PRINT   no_handle_text
.done:
        PRINT   end_text
        EXIT

        PRINT_HEX_ROUTINE

handle:         dw      0
string:         db      "DE"
written:        db      "FGH"
prn_name:       db      "PRN", 0
start_text:     db      "PRINTING", 13, 10, "$"
status_text:    db      "S=$"
char_text:      db      " C=$"
string_text:    db      " T=$"
write_text:     db      " W=$"
output_text:    db      " O=$"
no_handle_text: db      " NOPRN$"
end_text:       db      13, 10, "PRINTED", 13, 10, "$"
