; What stands at E800:0000 in place of the ROM BASIC when there is no "bios.rom". The BIOS comes here
; through INT 1Eh when no disk boots; it asks for a system disk and waits for the user to reset.

%include "machine.inc"

NEW_LINE                equ     0Ah
DOUBLE_BYTE             equ     80h

; Double-byte characters by their JIS codes, stored as the two bytes of a text cell, the first one marked.
%macro  jis 1-*
        %rep    %0
        db      (%1 >> 8) - 20h + DOUBLE_BYTE, %1 & 0FFh
        %rotate 1
        %endrep
%endmacro

start:
        mov     ax, 0A00h               ; 80 columns, 25 rows
        int     18h
        mov     ah, 16h                 ; clear the screen
        mov     dx, WHITE << 8 | ' '
        int     18h
        mov     ah, 0Ch                 ; and show it
        int     18h

        push    cs
        pop     ds
        push    TEXT_SEGMENT
        pop     es
        cld
        mov     si, message
        xor     di, di
.next:
        lodsb
        cmp     al, NEW_LINE
        je      .second_line
        cbw
        test    al, al
        jz      idle
        jns     .single_byte
        mov     ah, [si]
        inc     si
        xor     al, DOUBLE_BYTE
        stosw                           ; the left half; the right half carries the mark
        xor     al, DOUBLE_BYTE
.single_byte:
        stosw
        jmp     .next
.second_line:
        mov     di, 2 * TEXT_ROW
        jmp     .next

idle:
        sti
        hlt
        jmp     idle

message:
        ; システムディスクをセットしてください ("Please insert the system disk.")
        jis     2537h, 2539h, 2546h, 2560h, 2547h, 2523h, 2539h, 252Fh, 2472h
        jis     253Bh, 2543h, 2548h, 2437h, 2446h, 242Fh, 2440h, 2435h, 2424h
        db      NEW_LINE
        ; ROM BASICを使うにはBIOS.ROMが必要です ("The ROM BASIC needs BIOS.ROM.")
        db      "ROM BASIC"
        jis     2472h, 3B48h, 2426h, 244Bh, 244Fh
        db      "BIOS.ROM"
        jis     242Ch, 492Ch, 4D57h, 2447h, 2439h
        db      0

; The image ends here, and is placed whole.
        at_offset 0093h
