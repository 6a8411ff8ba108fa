; Hooks the printer vector as the machine's DOS does: its handler pushes DS and DX and jumps into the ROM's
; handler 19h bytes on, behind the ROM's own prologue. Calls each printer function once straight into the
; ROM and once through the hook, with every register set to something that can be told apart.
; Results: for each case, two records of AX BX CX DX SI DI BP DS ES FLAGS SP, the direct call's first.

%include "guest.inc"

PRINTER         equ     1Ah
PROLOGUE        equ     19h
FLAGS_IN        equ     08D5h           ; OF SF ZF AF PF CF

        push    0
        pop     es
        mov     ax, [es:PRINTER * 4]
        mov     dx, [es:PRINTER * 4 + 2]
        mov     [rom_handler], ax
        mov     [rom_handler + 2], dx
        add     ax, PROLOGUE
        mov     [hook.behind_prologue], ax
        mov     [hook.behind_prologue + 2], dx
        mov     word [es:PRINTER * 4], hook
        mov     [es:PRINTER * 4 + 2], cs

        mov     word [next_case], cases
        mov     word [next_record], results
next:
        mov     si, [next_case]
        cmp     si, cases.end
        je      .done
        call    load_registers
        pushf                           ; as INT does it
        cli
        call    far [cs:rom_handler]
        call    store_registers
        mov     si, [next_case]
        call    load_registers
        int     PRINTER
        call    store_registers
        add     word [next_case], 6
        jmp     next
.done:
        DONE

; From the case at SI: AX, BX, CX. The rest are the same for every case, the flags too.
load_registers:
        mov     ax, [si]
        mov     bx, [si + 2]
        mov     cx, [si + 4]
        mov     dx, 0FEDCh
        mov     si, 5A5Ah
        mov     di, 0A5A5h
        mov     bp, 1234h
        push    cs
        pop     es
        push    1357h
        pop     ds
        push    FLAGS_IN
        popf
        ret

; Leaves DS and ES equal to CS.
store_registers:
        pushf
        push    es
        push    ds
        push    bp
        push    di
        push    si
        push    dx
        push    cx
        push    bx
        push    ax
        push    cs
        pop     ds
        push    cs
        pop     es
        mov     si, sp
        mov     di, [next_record]
        mov     cx, 10
        cld
        rep movsw
        add     sp, 20
        lea     ax, [si + 2]            ; SP as the call left it, above the return address
        stosw
        mov     [next_record], di
        ret

        ;       AX      BX      CX
cases:  dw      1000h,  0BBBBh, 0CCCCh  ; initialise
        dw      1161h,  0BBBBh, 0CCCCh  ; print "a"
        dw      1200h,  0BBBBh, 0CCCCh  ; status
        dw      3000h,  text,   2       ; print "bc"
        dw      3000h,  text,   0       ; print nothing
.end:

text:   db      "bc"

hook:
        sti
        push    ds
        push    dx
        db      0EAh                    ; JMP FAR
.behind_prologue:
        dw      0, 0

rom_handler:    dw      0, 0
next_case:      dw      0
next_record:    dw      0
