; Under DOS: the 80286's exceptions as a program meets them, each caught by a handler of its own that notes the
; vector and the address pushed, and resumes behind the case. A fault (divide error, invalid opcode, BOUND)
; pushes the address of the instruction's first byte, prefixes included; a trap (INT 3, INTO) the address
; behind it. Then a breakpoint written into the code, which the debugger's way takes out, steps over with TF
; and puts back, five times round a loop. Prints a line for each case that differs, and the breakpoint's
; counts.

%include "dos.inc"

NONE            equ     0FFh
ROUNDS          equ     5

start:
        HOOK_VECTOR 00h, on_vector0, old00
        HOOK_VECTOR 03h, on_vector3, old03
        HOOK_VECTOR 04h, on_vector4, old04
        HOOK_VECTOR 05h, on_vector5, old05
        HOOK_VECTOR 06h, on_vector6, old06

        mov     si, cases
.case:
        cmp     word [si + CASE_CODE], 0
        je      .cases_done
        mov     byte [vector], NONE
        mov     word [pushed_ip], 0
        mov     word [raised], 0
        mov     ax, [si + CASE_RESUME]
        mov     [resume], ax
        push    si
        call    [si + CASE_CODE]
        pop     si
        mov     al, [vector]
        cmp     al, [si + CASE_VECTOR]
        jne     .differs
        cmp     al, NONE
        je      .next
        mov     ax, [pushed_ip]
        cmp     ax, [si + CASE_PUSHED]
        jne     .differs
        cmp     word [raised], 1
        je      .next
.differs:
        call    report_case
.next:
        add     si, CASE_SIZE
        jmp     .case
.cases_done:

        ; The breakpoint: INT 3 takes it out and steps the instruction under it, INT 1 puts it back.
        SET_VECTOR 03h, on_breakpoint
        HOOK_VECTOR 01h, on_rearm, old01
        mov     al, [breakpoint]
        mov     [under_breakpoint], al
        mov     byte [breakpoint], 0CCh
        mov     cx, ROUNDS
.round:
        call    watched
        loop    .round
        mov     al, [under_breakpoint]
        mov     [breakpoint], al
        RESTORE_VECTOR 01h, old01

        RESTORE_VECTOR 00h, old00
        RESTORE_VECTOR 03h, old03
        RESTORE_VECTOR 04h, old04
        RESTORE_VECTOR 05h, old05
        RESTORE_VECTOR 06h, old06

        PRINT   hits_text
        mov     ax, [hits]
        call    print_number
        PRINT   rearms_text
        mov     ax, [rearms]
        call    print_number
        PRINT   body_text
        mov     ax, [body]
        call    print_number
        PRINT   wrong_text
        mov     ax, [wrong]
        call    print_number
        PRINT   crlf
        PRINT   done_text
        EXIT

; "name VECTOR=vv AT=xxxx WANT vv AT xxxx" for the case at SI, where xxxx is the address pushed, less the
; case's start. Keeps SI.
report_case:
        lea     dx, [si + CASE_NAME]
        call    print
        PRINT   vector_text
        mov     al, [vector]
        call    print_hex_byte
        PRINT   at_text
        mov     ax, [pushed_ip]
        sub     ax, [si + CASE_CODE]
        call    print_hex_word
        PRINT   times_text
        mov     ax, [raised]
        call    print_number
        PRINT   want_text
        mov     al, [si + CASE_VECTOR]
        call    print_hex_byte
        PRINT   at_text
        mov     ax, [si + CASE_PUSHED]
        sub     ax, [si + CASE_CODE]
        call    print_hex_word
        PRINT   crlf
        ret

        PRINT_ROUTINE
        PRINT_NUMBER_ROUTINE
        PRINT_HEX_ROUTINE

on_vector0:
        mov     byte [cs:vector], 0
        jmp     caught
on_vector3:
        mov     byte [cs:vector], 3
        jmp     caught
on_vector4:
        mov     byte [cs:vector], 4
        jmp     caught
on_vector5:
        mov     byte [cs:vector], 5
        jmp     caught
on_vector6:
        mov     byte [cs:vector], 6
; Notes the address pushed and returns to the case's resume address.
caught:
        push    bp
        mov     bp, sp
        push    ax
        mov     ax, [bp + 2]
        mov     [cs:pushed_ip], ax
        mov     ax, [cs:resume]
        mov     [bp + 2], ax
        inc     word [cs:raised]
        pop     ax
        pop     bp
        iret

; A debugger's breakpoint: it must have been hit just behind the CCh; the byte under it goes back, the
; instruction runs again from its start, traced.
on_breakpoint:
        push    bp
        mov     bp, sp
        push    ax
        inc     word [cs:hits]
        mov     ax, [bp + 2]
        dec     ax
        cmp     ax, breakpoint
        je      .there
        inc     word [cs:wrong]
.there:
        mov     [bp + 2], ax
        mov     al, [cs:under_breakpoint]
        mov     [cs:breakpoint], al
        or      byte [bp + 7], 01h
        pop     ax
        pop     bp
        iret

; The trace behind the instruction under the breakpoint: the breakpoint goes back in, and the trace stops.
on_rearm:
        push    bp
        mov     bp, sp
        inc     word [cs:rearms]
        cmp     word [bp + 2], behind_breakpoint
        je      .there
        inc     word [cs:wrong]
.there:
        mov     byte [cs:breakpoint], 0CCh
        and     byte [bp + 7], ~01h
        pop     bp
        iret

watched:
breakpoint:
        inc     word [body]
behind_breakpoint:
        ret

; The cases. Each runs from its start to its RET, where the handler resumes it.
divide_by_zero:
        xor     bx, bx
        mov     ax, 10
.at:    div     bl
.resume:
        ret

divide_with_prefix:
        mov     word [zero], 0
        push    ds
        pop     es
        mov     ax, 10
        xor     dx, dx
.at:    div     word [es:zero]
.resume:
        ret

quotient_too_big:
        mov     ax, 8000h
        cwd
        mov     bx, -1
.at:    idiv    bx
.resume:
        ret

aam_zero:
        mov     ax, 1234h
.at:    db      0D4h, 00h               ; AAM 0
.resume:
        ret

undefined_opcode:
.at:    db      0Fh, 0FFh
.resume:
        ret

undefined_with_prefix:
.at:    db      2Eh, 0Fh, 0FFh
.resume:
        ret

lea_of_register:
.at:    db      8Dh, 0C0h               ; LEA AX, AX
.resume:
        ret

outside_bounds:
        mov     ax, 11
.at:    bound   ax, [bounds]
.resume:
        ret

inside_bounds:
        mov     ax, -5
        bound   ax, [bounds]
.resume:
        ret

overflow:
        mov     al, 7Fh
        add     al, 1
        into
.resume:
        ret

no_overflow:
        xor     ax, ax
        into
.resume:
        ret

breakpoint_instruction:
        int3
.resume:
        ret

; A case's record.
CASE_CODE       equ     0
CASE_RESUME     equ     2
CASE_PUSHED     equ     4
CASE_VECTOR     equ     6
CASE_NAME       equ     7
CASE_SIZE       equ     16

%macro CASE 4                           ; name, code, the address that should be pushed, vector
        dw      %2, %2.resume, %3
        db      %4
%%name: db      %1, "$"
        times   CASE_SIZE - CASE_NAME - ($ - %%name) db 0
%endmacro

cases:
        CASE    "DIV0", divide_by_zero, divide_by_zero.at, 0
        CASE    "DIVES", divide_with_prefix, divide_with_prefix.at, 0
        CASE    "IDIV", quotient_too_big, quotient_too_big.at, 0
        CASE    "AAM0", aam_zero, aam_zero.at, 0
        CASE    "UD", undefined_opcode, undefined_opcode.at, 6
        CASE    "UDCS", undefined_with_prefix, undefined_with_prefix.at, 6
        CASE    "LEA", lea_of_register, lea_of_register.at, 6
        CASE    "BOUND", outside_bounds, outside_bounds.at, 5
        CASE    "INTO", overflow, overflow.resume, 4
        CASE    "INT3", breakpoint_instruction, breakpoint_instruction.resume, 3
        CASE    "INBOUND", inside_bounds, 0, NONE
        CASE    "NOOF", no_overflow, 0, NONE
        dw      0

hits_text:      db      "BREAKS=$"
rearms_text:    db      " REARMS=$"
body_text:      db      " BODY=$"
wrong_text:     db      " WRONG=$"
vector_text:    db      " VECTOR=$"
at_text:        db      " AT=$"
times_text:     db      " TIMES=$"
want_text:      db      " WANT $"
done_text:      db      "FAULTS done", 13, 10, "$"
crlf:           db      13, 10, "$"

bounds:         dw      -10, 10
old00:          dd      0
old01:          dd      0
old03:          dd      0
old04:          dd      0
old05:          dd      0
old06:          dd      0
vector:         db      0
under_breakpoint: db    0
resume:         dw      0
pushed_ip:      dw      0
raised:         dw      0
zero:           dw      0
hits:           dw      0
rearms:         dw      0
body:           dw      0
wrong:          dw      0
