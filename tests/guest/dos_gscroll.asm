; Under DOS, the graphic GDC driven as scrolling games drive it: the display areas, the display page, the
; pitch and the display itself are set anew at every vertical sync (INT 0Ah) through ports A0h/A2h/A4h, by a
; schedule of FRAMES frames that the test works out as well. The BIOS sets 400 lines; the pattern of
; dos_gpattern.inc is in both pages, the text is off. Frame n (1 on), with k = 7n mod 400:
;   n < 40          area 0 from line k for 400 - k lines, area 1 from line 0 for k: the picture wraps
;   40 <= n < 80    two areas that scroll apart: area 0 from word 120n mod 4000h for 96 + (n mod 32) lines,
;                   area 1 from word 1000n mod 4000h for the rest
;   80 <= n < 120   as n < 40, on page n mod 2
;   120 <= n < 150  one area of 400 lines from word 3n, the pitch 80 + 16 (n mod 4) bytes
;   150 <= n < 160  as n < 40; odd n stops the display (0Ch), even n starts it (0Dh)
; Then it puts the screen back for DOS and prints FRAMES=n.
; The record at 104h: "GSCR", then the word n of the frame whose settings were written last.

%include "dos.inc"

        jmp     start
        nop

record:         db      "GSCR"          ; 104h
frame:          dw      0               ; 108h

FRAMES          equ     160

old0a:          dd      0
old_mask:       db      0
pitch:          db      80

; AX to the GDC as a display area's four bytes: BX its start word, AX its lines.
area:   push    ax
        mov     al, bl
        out     0A0h, al
        mov     al, bh
        out     0A0h, al
        pop     ax
        push    ax
        shl     al, 4
        out     0A0h, al
        pop     ax
        shr     ax, 4
        or      al, 40h
        out     0A0h, al
        ret

; The wrapping scroll of frame AX: area 0 from line k, area 1 from line 0.
wrap:   mov     bx, 7
        mul     bx
        mov     bx, 400
        xor     dx, dx
        div     bx
        mov     si, dx                  ; k
        mov     al, 70h
        out     0A2h, al
        mov     ax, 40
        mul     si
        mov     bx, ax
        mov     ax, 400
        sub     ax, si
        call    area
        xor     bx, bx
        mov     ax, si
        call    area
        ret

; The settings of frame AX.
schedule:
        cmp     ax, 40
        jae     .split
        call    wrap
        ret
.split: cmp     ax, 80
        jae     .pages
        push    ax
        mov     al, 70h
        out     0A2h, al
        pop     ax
        push    ax
        mov     bx, 120
        mul     bx
        and     ax, 3FFFh
        mov     bx, ax
        pop     ax
        push    ax
        and     ax, 31
        add     ax, 96
        mov     si, ax                  ; the lines of area 0
        call    area
        pop     ax
        mov     bx, 1000
        mul     bx
        and     ax, 3FFFh
        mov     bx, ax
        mov     ax, 400
        sub     ax, si
        call    area
        ret
.pages: cmp     ax, 120
        jae     .pitch
        push    ax
        and     al, 1
        out     0A4h, al
        pop     ax
        call    wrap
        ret
.pitch: cmp     ax, 150
        jae     .stops
        push    ax
        xor     al, al
        out     0A4h, al                ; page 0 again
        mov     al, 70h
        out     0A2h, al
        pop     ax
        push    ax
        mov     bx, 3
        mul     bx
        mov     bx, ax
        mov     ax, 400
        call    area
        mov     al, 47h
        out     0A2h, al
        pop     ax
        and     al, 3
        shl     al, 4
        add     al, 80
        out     0A0h, al
        ret
.stops: push    ax
        mov     al, 47h                 ; the pitch as the BIOS had it
        out     0A2h, al
        mov     al, 80
        out     0A0h, al
        pop     ax
        push    ax
        call    wrap
        pop     ax
        test    al, 1
        mov     al, 0Dh
        jz      .start
        mov     al, 0Ch
.start: out     0A2h, al
        ret

on_sync:
        pusha
        push    ds
        push    cs
        pop     ds
        mov     ax, [frame]
        cmp     ax, FRAMES
        jae     .done
        inc     ax
        mov     [frame], ax
        call    schedule
        out     64h, al
.done:  mov     al, 20h
        out     00h, al
        pop     ds
        popa
        iret

start:  mov     ah, 42h                 ; 400 lines, page 0, colour
        mov     ch, 0C0h
        int     18h
        mov     ah, 40h                 ; graphics on
        int     18h
        mov     ah, 0Dh                 ; text off
        int     18h
        mov     al, 1
        call    fill_page
        xor     al, al
        call    fill_page

        HOOK_VECTOR 0Ah, on_sync, old0a
        cli
        LET_IN  2, old_mask
        out     64h, al
        sti
.wait:  hlt
        cmp     word [frame], FRAMES
        jb      .wait

        cli
        MASK_BACK old_mask
        sti
        RESTORE_VECTOR 0Ah, old0a
        mov     al, 47h
        out     0A2h, al
        mov     al, 80
        out     0A0h, al
        mov     al, 0Dh
        out     0A2h, al
        xor     al, al
        out     0A4h, al
        mov     ah, 42h
        mov     ch, 0C0h
        int     18h
        mov     ah, 41h                 ; graphics off
        int     18h
        mov     ah, 0Ch                 ; text on
        int     18h
        PRINT   done
        mov     ax, [frame]
        call    print_number
        PRINT   crlf
        EXIT

        PRINT_NUMBER_ROUTINE
%include "dos_gpattern.inc"

done:   db      "FRAMES=$"
crlf:   db      13, 10, "$"
