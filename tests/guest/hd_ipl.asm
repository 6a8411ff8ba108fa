; The loader in sector 0 of a hard disk, as a partitioning tool leaves it: started by the bootstrap with the
; disk's first 1024 bytes at 1FC0:0000 (the partition table in the second sector among them), it loads the
; first sector of the first bootable active partition over itself and starts it, with SI the offset of that
; partition's entry in the loaded sectors, where a DOS's boot sector expects to find it.
;
; Before that it writes a report into the last sector of the disk's first track, for the test to read from
; the image: what the bootstrap left it (the table below, from "regs" on).

        bits    16
        cpu     286
        org     0

boot_device     equ     0584h
disk_equipment  equ     055Ch
boot_segment    equ     1FC0h
moved_segment   equ     1F80h           ; a copy of this loader, out of the way of the boot sector

; The mark by which DOS tells a disk laid out this way, the jump included.
        jmp     short start
        db      0, 0, "IPL1", 0, 0, 0

start:  pushf
        push    cs
        push    ss
        push    es
        push    ds
        pusha
        cld
        push    ss
        pop     ds
        mov     si, sp
        push    cs
        pop     es
        mov     di, regs
        mov     cx, 13
        rep     movsw
        xor     ax, ax
        mov     ds, ax
        mov     ax, [disk_equipment]
        stosw
        mov     al, [boot_device]
        stosb

        push    cs
        pop     ds
        xor     si, si
        mov     ax, moved_segment
        mov     es, ax
        xor     di, di
        mov     cx, 512
        rep     movsw
        jmp     moved_segment:moved

moved:  push    cs
        pop     ds
        push    cs
        pop     es
        mov     al, [regs.device]
        mov     ah, 84h                 ; sense, with the geometry
        int     1Bh
        jc      stop
        mov     [sector_size], bx
        dec     dl
        mov     [last_sector], dl

        ; The table fills the second sector, 32 bytes an entry.
        mov     si, bx
        lea     cx, [si + bx]
.find:  mov     al, [si]
        and     al, [si + 1]
        js      .found                  ; bootable (bit 7 of the first byte) and active (of the second)
        add     si, 32
        cmp     si, cx
        jb      .find
        xor     si, si
.found: mov     [regs.entry], si

        mov     al, [regs.device]
        mov     ah, 05h                 ; write
        mov     bx, [sector_size]
        xor     cx, cx
        xor     dh, dh
        mov     dl, [last_sector]
        mov     bp, regs
        int     1Bh
        jc      stop
        test    si, si
        jz      stop

        mov     al, [regs.device]
        mov     ah, 06h                 ; read
        mov     bx, 1024
        mov     cx, [si + 6]            ; where the partition's boot sector is
        mov     dh, [si + 5]
        mov     dl, [si + 4]
        push    boot_segment
        pop     es
        xor     bp, bp
        int     1Bh
        jc      stop
        jmp     boot_segment:0

stop:   hlt
        jmp     stop

sector_size:    dw      0
last_sector:    db      0

; As PUSHA and the pushes before it leave them, SP as it was after those.
        align   2
regs:           dw      0, 0, 0, 0, 0, 0, 0, 0  ; DI SI BP SP BX DX CX AX
                dw      0, 0, 0, 0, 0           ; DS ES SS CS FLAGS
.equipment:     dw      0
.device:        db      0
                db      0
.entry:         dw      0

%if $ - $$ > 254
%error "the loader must leave a 256-byte sector room for its mark"
%endif
