; Under DOS, the CRT BIOS's graphics set-up, one step for each key pressed, with the pattern of
; dos_gpattern.inc in both pages (page 1 drawn while page 0 is on show; FILLED printed then) and the text off:
;   1. AH=42h CH=40h: 200 lines, the second half of page 0
;   2. CH=90h: the first half of page 1
;   3. CH=00h: the second half, of the page on show
;   4. CH=D0h: 400 lines of page 1
;   5. AH=41h: graphics off
;   6. AH=40h: graphics on
;   7. CH=80h: 200 lines again, the first half of page 0
; then 400 lines of page 0, graphics off and the text on, and MODES DONE.

%include "dos.inc"

        mov     ah, 0Dh                 ; text off
        int     18h
        mov     ah, 42h
        mov     ch, 40h
        int     18h
        mov     ah, 40h
        int     18h
        mov     al, 1
        call    fill_page
        xor     al, al
        call    fill_page
        PRINT   filled
        call    step

        mov     ch, 90h
        call    mode
        mov     ch, 00h
        call    mode
        mov     ch, 0D0h
        call    mode
        mov     ah, 41h
        int     18h
        call    step
        mov     ah, 40h
        int     18h
        call    step
        mov     ch, 80h
        call    mode

        mov     ah, 42h
        mov     ch, 0C0h
        int     18h
        mov     ah, 41h
        int     18h
        mov     ah, 0Ch
        int     18h
        PRINT   done
        EXIT

; AH=42h with CH, then the next key.
mode:   mov     ah, 42h
        int     18h
; Waits for a key through the BIOS.
step:   mov     ah, 00h
        int     18h
        ret

%include "dos_gpattern.inc"

filled: db      "FILLED", 13, 10, "$"
done:   db      "MODES DONE", 13, 10, "$"
