; Under DOS: draws with the graphic GDC's own commands, as games do, while DOS prints between the figures.
; Turns the graphics on, 640x400 (INT 18h AH=40h, AH=42h CH=C0h), then on page 0:
;   a line from (100, 50) to (131, 60) on plane R in REPLACE mode with the pattern 0F33h,
;   a rectangle 50 across and 30 down from (200, 100) on plane B in COMPLEMENT mode,
;   a line from (300, 10) down to (300, 40) on plane G in CLEAR mode with the pattern AAAAh,
;   four words of 5AC3h by WDAT from (320, 200) on plane G in REPLACE mode, all sixteen dots of each.
; Prints "FIGURES 1" and waits for a key. Then on page 1 (port A6h): a line from (10, 399) up to (41, 389) on
; plane E in SET mode, solid; back to page 0, "FIGURES 2", and returns.

%include "dos.inc"

%macro COMMAND 1
        mov     al, %1
        out     0A2h, al
%endmacro

; PARAMETERS label, count: the bytes at label, to the parameter port.
%macro PARAMETERS 2
        mov     si, %1
        mov     cx, %2
        call    parameters
%endmacro

        mov     ah, 40h
        int     18h
        mov     ah, 42h
        mov     ch, 0C0h
        int     18h

        call    ready
        COMMAND 78h                     ; the pattern
        PARAMETERS pattern1, 2
        COMMAND 20h                     ; REPLACE
        COMMAND 49h
        PARAMETERS cursor1, 3
        COMMAND 4Ch
        PARAMETERS line1, 9
        COMMAND 6Ch
        PRINT   drawn

        call    ready
        COMMAND 78h
        PARAMETERS solid, 2
        COMMAND 21h                     ; COMPLEMENT
        COMMAND 49h
        PARAMETERS cursor2, 3
        COMMAND 4Ch
        PARAMETERS rectangle, 11
        COMMAND 6Ch
        PRINT   drawn

        call    ready
        COMMAND 78h
        PARAMETERS pattern3, 2
        COMMAND 22h                     ; CLEAR
        COMMAND 49h
        PARAMETERS cursor3, 3
        COMMAND 4Ch
        PARAMETERS line3, 9
        COMMAND 6Ch
        PRINT   drawn

        call    ready
        COMMAND 49h
        PARAMETERS cursor4, 3
        COMMAND 4Ah                     ; every dot of the word
        PARAMETERS all_dots, 2
        COMMAND 4Ch
        PARAMETERS words, 3
        COMMAND 20h                     ; WDAT, a word, REPLACE
        PARAMETERS datum, 2
        call    ready
        PRINT   phase1
        mov     ah, 08h
        int     21h

        mov     al, 1
        out     0A6h, al
        call    ready
        COMMAND 78h
        PARAMETERS solid, 2
        COMMAND 23h                     ; SET
        COMMAND 49h
        PARAMETERS cursor5, 3
        COMMAND 4Ch
        PARAMETERS line5, 9
        COMMAND 6Ch
        call    ready
        mov     al, 0
        out     0A6h, al
        PRINT   phase2
        EXIT

        GDC_READY_ROUTINE

; CX bytes from SI to the parameter port.
parameters:
        lodsb
        out     0A0h, al
        loop    parameters
        ret

; The cursor of a dot: its word, with the plane (E 0, B 1, R 2, G 3) in bits 14-15, then its dot in bits 4-7.
%define CURSOR(x, y, plane) db ((y) * 40 + (x) / 16) & 0FFh, (((y) * 40 + (x) / 16) >> 8) | ((plane) << 6), ((x) % 16) << 4
%define WORD14(value) db (value) & 0FFh, ((value) >> 8) & 3Fh

pattern1:       dw      0F33h
solid:          dw      0FFFFh
pattern3:       dw      0AAAAh
all_dots:       dw      0FFFFh
datum:          dw      5AC3h
cursor1:        CURSOR(100, 50, 2)
line1:          db      08h | 1         ; a line, the first octant
                WORD14(31)              ; DC, the longer side
                WORD14(2 * 10 - 31)     ; D
                WORD14(2 * 10 - 62)     ; D2
                WORD14(2 * 10)          ; D1
cursor2:        CURSOR(200, 100, 1)
rectangle:      db      40h | 0         ; a rectangle, down first
                WORD14(3)
                WORD14(29)              ; D: the first side
                WORD14(49)              ; D2: the second
                WORD14(3FFFh)           ; D1
                WORD14(29)              ; DM
cursor3:        CURSOR(300, 10, 3)
line3:          db      08h | 0
                WORD14(30)
                WORD14(-30)
                WORD14(-60)
                WORD14(0)
cursor4:        CURSOR(320, 200, 3)
words:          db      02h             ; to the right
                WORD14(3)               ; four words
cursor5:        CURSOR(10, 399, 0)
line5:          db      08h | 2         ; the octant that goes right and up
                WORD14(31)
                WORD14(2 * 10 - 31)
                WORD14(2 * 10 - 62)
                WORD14(2 * 10)

drawn:          db      'FIGURE', 13, 10, '$'
phase1:         db      'FIGURES 1', 13, 10, '$'
phase2:         db      'FIGURES 2', 13, 10, '$'
