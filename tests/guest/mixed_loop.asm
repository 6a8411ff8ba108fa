; The benchmark's workload: an endless mix of arithmetic on registers and memory, moves, stack traffic,
; branches and calls. It needs no device, and every pass executes the same number of instructions.

%include "guest.inc"

table           equ     1000h           ; 256 words
totals          equ     2000h

        jmp     short start
passes: dd      0                       ; the benchmark reads this

start:  mov     bx, table
        xor     si, si
pass:   mov     ax, [bx+si]
        add     ax, dx
        xor     al, 5Ah
        mov     [bx+si], ax
        add     [totals], ax
        mov     cx, 2
.inner: push    ax
        dec     di
        pop     dx
        loop    .inner
        call    digest
        inc     si
        inc     si
        and     si, 1FEh
        cmp     si, bx
        jae     start
        add     word [passes], 1
        adc     word [passes + 2], 0
        jmp     pass

digest: mov     bp, ax
        shl     bp, 1
        ret
