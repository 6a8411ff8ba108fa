; Under DOS: finds out what machine it runs on, as games and applications do, and prints what it found, a
; line for each kind of thing:
;   WORK= the BIOS work area's bytes 0480h 0500h 0501h 054Ch 054Dh 0401h 045Bh
;   DIP= ports 31h and 33h (33h without its calendar bit), and the printer port's status 42h
;   MEMSW= the eight memory switches at A3FE2h-A3FFEh
;   ROM= 1 when E800:0DD8 holds the maker's notice, as the maker's own models have it and the EPSON model not
;   CPU= FLAGS bits 12-15 after POPF of FFFFh, 1 when PUSH SP pushes SP as it was, AL after 1 shifted left by
;        33, AL after AAD 16 of 0101h, AX after AAM 16 of 11h, the invalid-opcode exceptions of 0Fh FFh, and
;        the machine status word
;   WAITS= the time-stamp counter's ticks of 1000 byte writes, each run begun with the display period, to
;        main memory, text VRAM (beyond the 2000 cells shown), graphics VRAM and, where there is one,
;        graphics VRAM through the GRCG
;   CHIPS= 1 or 0 for the GRCG (its tile written through a VRAM write), the EGC (plane G read through it),
;        the 16-colour board (plane E at E0000h after port 6Ah mode 1), the second graphics page
; Then it draws a band on the graphics lines 0-15 of each page, as a game that draws the page not shown, by
; the way that a game would choose from that: through the EGC's colour when there is one, else the GRCG's
; tiles, else plane by plane by hand, leaving plane E alone on a machine of 8 colours; and prints PATH= with
; the way taken. The band of page 0 has colour 9 (blue and plane E), that of page 1 colour 0Ah (red and E).

%include "dos.inc"

; SET_IF_EQUAL cell: the byte at cell becomes 1 when ZF is set (it starts at 0).
%macro SET_IF_EQUAL 1
        jne     %%no
        mov     byte [cs:%1], 1
%%no:
%endmacro

PROBE           equ     7F00h           ; a word of each plane beyond the 400 lines shown
BAND_BYTES      equ     16 * 80
PAGE0_COLOUR    equ     9               ; blue and plane E
PAGE1_COLOUR    equ     0Ah             ; red and plane E

EGC_ACCESS      equ     04A0h
EGC_FGBG        equ     04A2h
EGC_OPE         equ     04A4h
EGC_FG          equ     04A6h
EGC_MASK        equ     04A8h
EGC_SHIFT       equ     04ACh
EGC_LENGTH      equ     04AEh

start:
        cld
        PRINT   work_text
        PRINT_WORK_BYTES work_bytes
        call    new_line

        PRINT   dip_text
        in      al, 31h
        call    print_hex_byte
        call    space
        in      al, 33h
        and     al, 0FEh
        call    print_hex_byte
        call    space
        in      al, 42h
        call    print_hex_byte
        call    new_line

        PRINT   memsw_text
        push    0A000h
        pop     es
        mov     bx, 3FE2h
.switch:
        mov     al, [es:bx]
        call    print_hex_byte
        call    space
        add     bx, 4
        cmp     bx, 3FE2h + 8 * 4
        jb      .switch
        call    new_line

        PRINT   rom_text
        push    0E800h
        pop     es
        mov     di, 0DD8h
        mov     si, notice
        mov     cx, notice_end - notice
        repe    cmpsb
        mov     al, 1
        je      .rom
        xor     al, al
.rom:
        call    print_hex_digit
        call    new_line

        call    processor
        call    chips
        call    waits
        call    game
        EXIT

; ---------------------------------------------------------------------------------------------------------

processor:
        PRINT   cpu_text
        pushf
        mov     ax, 0FFFFh
        push    ax
        popf
        pushf
        pop     ax
        popf
        and     ax, 0F000h
        call    print_hex_word
        call    space

        push    sp
        pop     ax
        cmp     ax, sp
        mov     al, 1
        je      .push_sp
        xor     al, al
.push_sp:
        call    print_hex_digit
        call    space

        mov     al, 1
        mov     cl, 33
        shl     al, cl
        call    print_hex_byte
        call    space

        mov     ax, 0101h               ; AAD and AAM take the base from the instruction
        aad     16
        call    print_hex_byte
        call    space
        mov     al, 11h
        aam     16
        call    print_hex_word
        call    space

        HOOK_VECTOR 06h, on_invalid, old06  ; an opcode that the processor has not, 0Fh FFh
        db      0Fh, 0FFh
        RESTORE_VECTOR 06h, old06
        mov     al, [invalid_count]
        call    print_hex_digit
        call    space

        smsw    ax
        call    print_hex_word
        jmp     new_line

; Steps over the two bytes of the opcode, at which the processor left IP.
on_invalid:
        push    bp
        mov     bp, sp
        add     word [bp + 2], 2
        inc     byte [cs:invalid_count]
        pop     bp
        iret

; ---------------------------------------------------------------------------------------------------------

chips:
        PRINT   chips_text
        push    0A800h
        pop     es
        cli

        ; The GRCG: a tile write of FFh into plane B, through a write of 00h.
        mov     byte [es:PROBE], 0
        mov     al, 80h
        out     7Ch, al
        mov     al, 0FFh
        out     7Eh, al
        xor     al, al
        out     7Eh, al
        out     7Eh, al
        out     7Eh, al
        mov     byte [es:PROBE], 0
        xor     al, al
        out     7Ch, al
        mov     al, [es:PROBE]
        cmp     al, 0FFh
        SET_IF_EQUAL has_grcg

        ; The EGC: planes B, R, G hold 11h, 22h, 44h; in EGC mode, with CPU data as its source, a read returns
        ; the plane that fgbg names, here G.
        mov     byte [es:PROBE], 11h
        push    0B000h
        pop     ds
        mov     byte [PROBE], 22h
        push    0B800h
        pop     ds
        mov     byte [PROBE], 44h
        push    cs
        pop     ds
        mov     al, 07h                 ; the mode change open
        out     6Ah, al
        mov     al, 05h                 ; EGC mode
        out     6Ah, al
        mov     al, 80h                 ; the GRCG on, which the EGC takes over
        out     7Ch, al
        mov     dx, EGC_OPE
        mov     ax, 0400h               ; the source is CPU data
        out     dx, ax
        mov     dx, EGC_FGBG
        mov     ax, 0200h               ; reads return plane G
        out     dx, ax
        mov     al, [es:PROBE]
        mov     [egc_read], al
        xor     al, al
        out     7Ch, al
        mov     al, 04h
        out     6Ah, al
        mov     al, 06h
        out     6Ah, al
        cmp     byte [egc_read], 44h
        SET_IF_EQUAL has_egc

        ; The 16-colour board: plane E appears at E0000h in 16-colour mode.
        mov     al, 01h
        out     6Ah, al
        push    0E000h
        pop     ds
        mov     byte [PROBE], 5Ah
        mov     al, [PROBE]
        push    cs
        pop     ds
        cmp     al, 5Ah
        SET_IF_EQUAL has_plane_e
        xor     al, al
        out     6Ah, al

        ; The second page: a byte written there is not the byte of page 0.
        mov     byte [es:PROBE], 0
        mov     al, 1
        out     0A6h, al
        mov     byte [es:PROBE], 0A5h
        xor     al, al
        out     0A6h, al
        cmp     byte [es:PROBE], 0
        SET_IF_EQUAL has_page2
        sti

        mov     si, has_grcg
        mov     cx, 4
.flag:
        lodsb
        call    print_hex_digit
        call    space
        loop    .flag
        jmp     new_line

; ---------------------------------------------------------------------------------------------------------

WRITES          equ     1000

waits:
        PRINT   waits_text
        mov     ax, ds
        mov     bx, PROBE
        call    time_writes
        mov     ax, 0A000h
        mov     bx, 0FA0h
        call    time_writes
        mov     ax, 0A800h
        mov     bx, PROBE
        call    time_writes
        cmp     byte [has_grcg], 0
        je      .no_grcg
        mov     al, 80h
        out     7Ch, al
        mov     ax, 0A800h
        mov     bx, PROBE
        call    time_writes
        xor     al, al
        out     7Ch, al
.no_grcg:
        jmp     new_line

; Prints the ticks of WRITES writes to AX:BX, begun as the display period begins.
time_writes:
        push    es
        mov     es, ax
        mov     cx, WRITES
        cli
.in_display:
        in      al, 60h
        test    al, 20h
        jz      .in_display
.in_retrace:
        in      al, 60h
        test    al, 20h
        jnz     .in_retrace
        in      ax, 5Ch
        mov     si, ax
.write:
        mov     [es:bx], al
        loop    .write
        in      ax, 5Ch
        sti
        sub     ax, si
        pop     es
        call    print_number
        jmp     space

; ---------------------------------------------------------------------------------------------------------

game:
        mov     dx, path_plain_text
        mov     bx, plain_band
        cmp     byte [has_grcg], 0
        je      .chosen
        mov     dx, path_grcg_text
        mov     bx, grcg_band
        cmp     byte [has_egc], 0
        je      .chosen
        mov     dx, path_egc_text
        mov     bx, egc_band
.chosen:
        mov     ah, 09h
        int     21h
        push    0A800h
        pop     es
        cli
        xor     al, al
        out     0A6h, al
        mov     al, PAGE0_COLOUR
        call    bx
        mov     al, 1
        out     0A6h, al
        mov     al, PAGE1_COLOUR
        call    bx
        xor     al, al
        out     0A6h, al
        sti
        ret

; Eight colours by hand: planes B, R and G one by one, and plane E, which such a machine has not, is left
; alone. AL is the colour.
plain_band:
        push    bx
        mov     dl, al
        mov     bx, 0A800h
.plane:
        mov     es, bx
        xor     ax, ax
        shr     dl, 1
        sbb     ax, 0
        xor     di, di
        mov     cx, BAND_BYTES / 2
        rep     stosw
        add     bx, 0800h
        cmp     bx, 0C000h
        jb      .plane
        pop     bx
        ret

; The GRCG's tiles, for every plane; plane E only where there is one. AL is the colour.
grcg_band:
        mov     dl, al
        mov     al, 80h
        cmp     byte [has_plane_e], 0
        jne     .mode
        mov     al, 88h
.mode:
        out     7Ch, al
        mov     cx, 4
.tile:
        xor     al, al
        shr     dl, 1
        sbb     al, 0
        out     7Eh, al
        loop    .tile
        xor     di, di
        xor     ax, ax                  ; what is written does not matter in tile mode
        mov     cx, BAND_BYTES / 2
        rep     stosw
        xor     al, al
        out     7Ch, al
        ret

; The EGC's foreground colour, for all four planes. AL is the colour.
egc_band:
        push    ax
        mov     al, 80h                 ; the tiles 0, so that a GRCG write would draw nothing
        out     7Ch, al
        xor     al, al
        out     7Eh, al
        out     7Eh, al
        out     7Eh, al
        out     7Eh, al
        mov     al, 07h
        out     6Ah, al
        mov     al, 05h
        out     6Ah, al
        mov     dx, EGC_ACCESS
        mov     ax, 0FFF0h              ; all four planes
        out     dx, ax
        mov     dx, EGC_FGBG
        xor     ax, ax                  ; no colour source, so that the mask can be set
        out     dx, ax
        mov     dx, EGC_MASK
        mov     ax, 0FFFFh
        out     dx, ax
        mov     dx, EGC_FGBG
        mov     ax, 4000h               ; the foreground colour as the data
        out     dx, ax
        mov     dx, EGC_FG
        pop     ax
        xor     ah, ah
        out     dx, ax
        mov     dx, EGC_OPE
        mov     ax, 1000h               ; writes take the colour
        out     dx, ax
        mov     dx, EGC_SHIFT
        xor     ax, ax
        out     dx, ax
        mov     dx, EGC_LENGTH
        mov     ax, 000Fh
        out     dx, ax
        xor     di, di
        xor     ax, ax                  ; the colour is written, not this
        mov     cx, BAND_BYTES / 2
        rep     stosw
        xor     al, al
        out     7Ch, al
        mov     al, 04h
        out     6Ah, al
        mov     al, 06h
        out     6Ah, al
        ret

; ---------------------------------------------------------------------------------------------------------

        CHARACTER_ROUTINE

        PRINT_HEX_ROUTINE
        PRINT_NUMBER_ROUTINE

work_bytes:     dw      0480h, 0500h, 0501h, 054Ch, 054Dh, 0401h, 045Bh, 0
notice:         db      "Copyright (C) 1983 by NEC Corporation"
notice_end:

work_text:      db      "WORK=$"
dip_text:       db      "DIP=$"
memsw_text:     db      "MEMSW=$"
rom_text:       db      "ROM=$"
cpu_text:       db      "CPU=$"
chips_text:     db      "CHIPS=$"
waits_text:     db      "WAITS=$"
path_plain_text: db     "PATH=PLAIN", 13, 10, "$"
path_grcg_text: db      "PATH=GRCG", 13, 10, "$"
path_egc_text:  db      "PATH=EGC", 13, 10, "$"

old06:          dd      0
invalid_count:  db      0
egc_read:       db      0
has_grcg:       db      0
has_egc:        db      0
has_plane_e:    db      0
has_page2:      db      0
