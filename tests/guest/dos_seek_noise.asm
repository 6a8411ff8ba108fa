; A DOS program that moves the head of A: through the disk BIOS with pauses between, for a test that listens:
; a seek to the cylinder where the head is, one of a cylinder, one of 40 cylinders, and reads on that
; cylinder, each after 400 ms of quiet (measured with the interval timer's counter 0 at 1 kHz, whose interrupt
; it takes over from DOS for the while). Then it prints "DONE".

%include "dos.inc"

start:
        cld
        cli
        HOOK_VECTOR 08h, on_tick, old_tick
        sti
        TIMER_RATE 1000, old_mask

        mov     cl, 10                  ; where the head is to start
        mov     ah, 10h
        call    disk
        mov     si, moves
.move:
        lodsw
        cmp     al, 0FFh
        je      .moves_done
        push    ax
        call    pause
        pop     ax
        mov     cl, al
        call    disk
        jmp     .move
.moves_done:
        call    pause

        TIMER_BACK old_mask
        cli
        RESTORE_VECTOR 08h, old_tick
        sti
        PRINT   done_text
        EXIT

; AH the function, CL the cylinder: 1 KB from sector 1 of head 0 of A:.
disk:
        push    si
        mov     al, 90h
        mov     ch, 3
        mov     dx, 0001h
        mov     bx, 1024
        push    cs
        pop     es
        mov     bp, buffer
        int     1Bh
        pop     si
        ret

pause:
        mov     ax, [cs:ticks]
.wait:
        mov     dx, [cs:ticks]
        sub     dx, ax
        cmp     dx, 400
        jb      .wait
        ret

on_tick:
        COUNT_AND_RETURN ticks

moves:  db      10, 10h                 ; where it is: nothing moves
        db      11, 10h                 ; a step
        db      51, 10h                 ; 40 cylinders
        db      51, 56h                 ; reads where it is
        db      51, 56h
        db      0FFh, 0

done_text:      db      "DONE", 13, 10, "$"
ticks:          dw      0
old_tick:       dd      0
old_mask:       db      0

buffer:
