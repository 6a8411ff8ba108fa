; The image of LIO, the graphics library of the ROM BASIC, at F990:0000.
;
; A program that wants the library reads the table at the start and sets the interrupt vectors itself. The
; commands are native (../lio/); here are only their cells and the glyphs that the character command needs.

%include "machine.inc"

COMMANDS                equ     17

%define cell(command) cells + 4 * (command)

        dw      COMMANDS
        ;       vector  entry
        dw      0A0h,   cell(0)         ; initialise
        dw      0A1h,   cell(1)         ; screen
        dw      0A2h,   cell(2)         ; view
        dw      0A3h,   cell(3)         ; colours
        dw      0A4h,   cell(4)         ; palette
        dw      0A5h,   cell(5)         ; clear
        dw      0A6h,   cell(6)         ; set a point
        dw      0A7h,   cell(7)         ; line and box
        dw      0A8h,   cell(8)         ; circle
        dw      0A9h,   cell(9)         ; paint
        dw      0AAh,   cell(10)        ; paint with a tile
        dw      0ABh,   cell(11)        ; get
        dw      0ACh,   cell(12)        ; put
        dw      0ADh,   character
        dw      0AEh,   cell(14)        ; roll
        dw      0AFh,   cell(15)        ; read a point
        dw      0CEh,   cell(16)        ; copy the screen

        at_offset 0050h
cells:
        %rep    COMMANDS
        nop
        sti
        jmp     short wait_cell
        %endrep

; The trap of this NOP holds the caller until the GDC has finished drawing.
        assert_offset 0094h
wait_cell:
        nop
        iret

        at_offset 00A0h
%include "lio_glyphs.inc"

        assert_offset 04C0h
character:
        jmp     near cell(13)

; The image ends here.
        assert_offset 04C3h
