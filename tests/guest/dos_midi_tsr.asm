; Under DOS: a resident MIDI driver on the MPU-98II at E0D0h in its intelligent mode, interrupt 6 (INT 0Eh).
; Set up by polling: reset, tempo 100, timebase 48, clock to the host every 24 ticks, track 0, the conductor.
; The conductor's first event sets the tempo to 120 at once; after it, only rests of 240 ticks. Track 0 plays
; eight notes in a loop on channel 1, each for 18 ticks and followed by 6 of silence, its note-offs in running
; status. Every request is answered from the board's interrupt.
; INT 61h AH=1 stops it through the board (stop, the held note off, the tempo asked, clock to host off,
; reset), lets go of the vector and the mask, and answers AX track requests, BX clocks to the host, DX
; conductor requests, SI the tempo that the board reported, DI bytes that were not what a driver expects,
; CX its segment.

%include "dos.inc"
%include "mpu.inc"

        jmp     install

IRQ             equ     6
VECTOR          equ     0Eh
NOTE_TICKS      equ     18
GAP_TICKS       equ     6

old0e:          dd      0
old61:          dd      0
old_mask:       db      0
track_requests: dw      0
clocks:         dw      0
conductor_requests: dw  0
tempo:          dw      0
bad:            dw      0
track_at:       dw      track_start
conductor_at:   dw      conductor_start
held:           db      0               ; the note of the last note-on sent, or 0

; Each event: its length, then the bytes that answer a request.
track_start:    db      4, 0, 90h, 69, 100
track_loop:
%macro STEP 2
                db      3, NOTE_TICKS, %1, 0
                db      4, GAP_TICKS, 90h, %2, 100
%endmacro
                STEP    69, 72
                STEP    72, 76
                STEP    76, 81
                STEP    81, 64
                STEP    64, 60
                STEP    60, 67
                STEP    67, 74
                STEP    74, 69
                db      0
conductor_start: db     3, 0, 0E0h, 120
conductor_loop: db      1, 0F8h
                db      0

        MPU_ROUTINES

; Command AL, polled, up to its acknowledge. A clock to the host or a request that came before it is let
; pass; anything else, or no acknowledge, counts as bad. Changes AX and DX.
command:
        call    ready
        mov     dx, MPU_STATUS
        out     dx, al
        push    cx
        mov     cx, 4
.read:  call    get
        jc      .bad
        cmp     al, 0FEh
        je      .done
        cmp     al, 0FDh
        je      .again
        cmp     al, 0F9h
        je      .again
        and     al, 0F8h
        cmp     al, 0F0h
        jne     .bad
.again: loop    .read
.bad:   inc     word [cs:bad]
.done:  pop     cx
        ret

; Command AL with the parameter AH.
command_with:
        push    ax
        call    command
        pop     ax
        mov     al, ah
        call    put
        ret

; The event at CS:SI to the board; SI moves to the next, back to BX after the last.
send_event:
        mov     cl, [cs:si]
        test    cl, cl
        jnz     .send
        mov     si, bx
        mov     cl, [cs:si]
.send:  xor     ch, ch
        inc     si
.byte:  mov     al, [cs:si]
        call    put
        inc     si
        loop    .byte
        ret

on_mpu:
        pusha
.next:  mov     dx, MPU_STATUS
        in      al, dx
        test    al, 80h
        jnz     .done
        mov     dx, MPU_DATA
        in      al, dx
        cmp     al, 0F0h
        je      .track
        cmp     al, 0F9h
        je      .conductor
        cmp     al, 0FDh
        je      .clock
        inc     word [cs:bad]
        jmp     .next
.track: inc     word [cs:track_requests]
        mov     si, [cs:track_at]
        ; The event about to be sent: a note-on holds its note until the next one comes.
        cmp     byte [cs:si], 0
        jne     .known
        mov     si, track_loop
.known: mov     al, 0
        cmp     byte [cs:si], 4
        jne     .off
        mov     al, [cs:si + 3]
.off:   mov     [cs:held], al
        mov     bx, track_loop
        call    send_event
        mov     [cs:track_at], si
        jmp     .next
.conductor:
        inc     word [cs:conductor_requests]
        mov     si, [cs:conductor_at]
        mov     bx, conductor_loop
        call    send_event
        mov     [cs:conductor_at], si
        jmp     .next
.clock: inc     word [cs:clocks]
        jmp     .next
.done:  mov     al, 20h
        out     00h, al
        popa
        iret

        db      "MI"                    ; for the stopper, just before the handler
on_query:
        cmp     ah, 1
        jne     .answer
        push    ds
        cli
        in      al, 02h
        or      al, 1 << IRQ
        out     02h, al
        mov     al, 05h                 ; stop
        call    command
        cmp     byte [cs:held], 0
        je      .quiet
        mov     al, 0D0h                ; the held note off, through track 0
        call    command
        mov     al, 80h
        call    put
        mov     al, [cs:held]
        call    put
        mov     al, 40h
        call    put
.quiet: mov     al, 0AFh
        call    command
        call    get
        jnc     .tempo
        inc     word [cs:bad]
.tempo: mov     [cs:tempo], al
        mov     al, 94h
        call    command
        mov     al, 0FFh
        call    command
        sti
        RESTORE_VECTOR VECTOR, old0e
        RESTORE_VECTOR 61h, old61
        pop     ds
        ANSWER track_requests, clocks, conductor_requests, tempo, bad

resident_end:

install:
        cli
        mov     dx, MPU_STATUS
        in      al, dx
        cmp     al, 80h                 ; idle: nothing to read, ready for a byte
        je      .idle
        inc     word [bad]
.idle:  mov     al, 0FFh
        call    command
        mov     ax, (100 << 8) | 0E0h
        call    command_with
        mov     al, 0C2h                ; 48 ticks a beat
        call    command
        mov     ax, (96 << 8) | 0E7h    ; 24 ticks
        call    command_with
        mov     ax, (01h << 8) | 0ECh
        call    command_with
        mov     al, 8Fh                 ; the conductor on
        call    command
        mov     al, 0ACh                ; the version: acknowledged, then a byte
        call    command
        call    get
        jnc     .version
        inc     word [bad]
.version:
        call    ready                   ; once it is ready, nothing more is to read
        in      al, dx
        cmp     al, 80h
        je      .hook
        inc     word [bad]
.hook:  HOOK_VECTOR VECTOR, on_mpu, old0e
        HOOK_VECTOR 61h, on_query, old61
        mov     al, 95h                 ; clock to host
        call    command
        mov     al, 0Ah                 ; start
        call    command
        LET_IN  IRQ, old_mask
        sti

        STAY_RESIDENT resident_text, resident_end

resident_text:  db      "PLAYING", 13, 10, "$"
