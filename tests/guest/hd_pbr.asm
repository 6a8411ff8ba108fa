; A DOS partition's boot sector, for the kernel of the system floppy: it hands over as that floppy's own
; boot sector does. The kernel goes to 0060:0000, the boot device stays in 0:0584h, and the SI that the disk's
; loader passed (the offset of the partition's entry in the sectors it loaded) goes to 0:03FEh, from which the
; kernel tells which partition it started from. The kernel must lie in one run of clusters, as FORMAT /S
; leaves it; it is read 4 KB at a time by sector number.
;
; The test copies the volume's parameters over the block after the jump.

        bits    16
        cpu     286
        org     0

boot_device     equ     0584h
loader_entry    equ     03FEh
kernel_segment  equ     0060h
chunk           equ     1000h
buffer_segment  equ     2000h           ; for the root directory

bpb_bytes       equ     0Bh             ; per logical sector
bpb_cluster     equ     0Dh             ; sectors a cluster
bpb_reserved    equ     0Eh
bpb_fats        equ     10h
bpb_root        equ     11h             ; entries
bpb_fat_size    equ     16h
bpb_hidden      equ     1Ch             ; logical sectors before the volume

        jmp     short start
        nop
        times   3Eh - ($ - $$) db 0

start:  cli
        mov     ax, 1E80h
        mov     ss, ax
        mov     sp, 0100h
        sti
        cld
        xor     ax, ax
        mov     ds, ax
        mov     [loader_entry], si
        mov     al, [boot_device]
        push    cs
        pop     ds
        and     al, 7Fh                 ; the same disk, its sectors named by number
        mov     [device], al

        mov     ah, 84h
        int     1Bh
        jc      fail
        mov     ax, [bpb_bytes]
        xor     dx, dx
        div     bx
        mov     [per_logical], ax

        mov     al, [bpb_fats]
        cbw
        mul     word [bpb_fat_size]
        add     ax, [bpb_reserved]
        mov     [root_sector], ax
        mov     ax, [bpb_root]
        mov     cl, 5
        shl     ax, cl
        mov     [root_bytes], ax
        add     ax, [bpb_bytes]
        dec     ax
        xor     dx, dx
        div     word [bpb_bytes]
        add     ax, [root_sector]
        mov     [data_sector], ax

        mov     ax, [root_sector]
        mov     bx, [root_bytes]
        push    buffer_segment
        pop     es
        call    read
        xor     di, di
.find:  cmp     byte [es:di], 0
        je      fail
        mov     si, kernel_name
        mov     cx, 11
        push    di
        repe    cmpsb
        pop     di
        je      .found
        add     di, 32
        cmp     di, [root_bytes]
        jb      .find
        jmp     fail

.found: mov     ax, [es:di + 1Ah]
        sub     ax, 2
        mov     cl, [bpb_cluster]
        xor     ch, ch
        mul     cx
        add     ax, [data_sector]
        mov     si, [es:di + 1Ch]       ; bytes left, as a 32-bit count in DX:SI
        mov     dx, [es:di + 1Eh]
        push    kernel_segment
        pop     es
.load:  mov     bx, chunk
        call    read
        mov     cx, es
        add     cx, chunk / 16
        mov     es, cx
        sub     si, chunk
        sbb     dx, 0
        jc      .go
        mov     cx, si
        or      cx, dx
        jnz     .load

.go:    jmp     kernel_segment:0

; Reads BX bytes to ES:0000 from logical sector AX of the volume; AX then is the sector after them.
read:   push    ax
        push    bx
        push    cx
        push    dx
        push    bp
        xor     dx, dx
        add     ax, [bpb_hidden]
        adc     dx, [bpb_hidden + 2]
        ; DX:AX x logical sector size / physical sector size
        mov     cx, [per_logical]
        push    dx
        mul     cx
        pop     bp
        push    ax
        push    dx
        mov     ax, bp
        mul     cx
        pop     dx
        add     dx, ax
        pop     cx                      ; DL:CX, the first physical sector
        mov     al, [device]
        mov     ah, 06h
        xor     bp, bp
        int     1Bh
        jc      fail
        pop     bp
        pop     dx
        pop     cx
        pop     bx
        pop     ax
        push    dx
        push    ax
        mov     ax, bx
        xor     dx, dx
        div     word [bpb_bytes]
        pop     dx
        add     ax, dx
        pop     dx
        ret

fail:   hlt                     ; the test then sees no prompt
        jmp     fail

kernel_name:    db      "KERNEL  SYS"
device:         db      0
per_logical:    dw      0
root_sector:    dw      0
root_bytes:     dw      0
data_sector:    dw      0

%if $ - $$ > 510
%error "the boot sector has outgrown its sector"
%endif
        times   510 - ($ - $$) db 0
        db      55h, 0AAh
