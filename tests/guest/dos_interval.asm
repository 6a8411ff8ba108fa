; Under DOS: three intervals of a second from the timer BIOS (INT 1Ch AH=02h), the second and third started
; by the routine that the end of the one before calls. Prints START, then FIRED=<intervals> once the third
; has run out, and the vector 07h as it was.

%include "dos.inc"

start:
        GET_VECTOR 07h, old07
        PRINT   start_text
        push    ds
        pop     es
        mov     bx, on_interval
        mov     cx, 100
        mov     ah, 02h
        int     1Ch
.wait:
        cmp     word [fired], 3
        jb      .wait
        RESTORE_VECTOR 07h, old07
        PRINT   fired_text
        mov     ax, [fired]
        call    print_number
        PRINT   crlf
        EXIT

on_interval:
        push    ax
        push    bx
        push    cx
        push    es
        inc     word [cs:fired]
        cmp     word [cs:fired], 3
        jae     .last
        push    cs
        pop     es
        mov     bx, on_interval
        mov     cx, 100
        mov     ah, 02h
        int     1Ch
.last:
        pop     es
        pop     cx
        pop     bx
        pop     ax
        iret

        PRINT_NUMBER_ROUTINE

start_text      db      "START", 13, 10, '$'
fired_text      db      "FIRED=$"
crlf            db      13, 10, '$'
fired           dw      0
old07           dd      0
