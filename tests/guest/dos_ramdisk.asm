; Under DOS: a block device driver, loaded by DEVICE= in CONFIG.SYS, that makes a RAM disk of 256 KB as the
; machine's own RAM disks do: with X on its command line in extended memory from 1 MB, reached through the
; BIOS block move (INT 1Fh), and with C in conventional memory behind the driver, reached by string moves.
; It lays out an empty FAT12 volume at its initialisation and says which drive it became.

%include "driver.inc"
%include "block_move.inc"

SECTOR          equ     512
SECTORS         equ     512
ROOT_ENTRIES    equ     64
FAT_SECTORS     equ     2
SYSTEM_SECTORS  equ     1 + FAT_SECTORS + ROOT_ENTRIES * 32 / SECTOR
MEDIA           equ     0F8h
EXTENDED_BASE   equ     10h             ; bits 16 to 23 of where the disk is in extended memory
CHUNK_SECTORS   equ     64              ; what one block move carries at most

; The fields of a block device's own requests.
RQ_CHANGED      equ     14
RQ_BREAK        equ     14
RQ_BPB          equ     18
RQ_LINE         equ     18
RQ_START        equ     20
RQ_DRIVE        equ     22
RQ_START32      equ     26

ERROR_SECTOR    equ     8008h           ; sector not found

header:
        dd      -1
        dw      0                       ; a block device
        dw      strategy
        dw      interrupt
        db      1
        times 7 db 0

request:        dd      0
mode:           db      'X'
data_segment:   dw      0               ; in conventional memory
bpb_table:      dw      bpb
bpb:
        dw      SECTOR
        db      1                       ; sectors in a cluster
        dw      1                       ; reserved
        db      1                       ; FATs
        dw      ROOT_ENTRIES
        dw      SECTORS
        db      MEDIA
        dw      FAT_SECTORS
        dw      8, 2                    ; sectors in a track, heads
        dd      0, 0
BPB_SIZE        equ     $ - bpb

; The block move's descriptors: source at +10h, destination at +18h.
table:
        BLOCK_MOVE_TABLE

        STRATEGY_ROUTINE

        REQUEST_TAKEN
        cmp     al, 0
        je      .init
        cmp     al, 1
        je      .media_check
        cmp     al, 2
        je      .build_bpb
        cmp     al, 4
        je      .read
        cmp     al, 8
        je      .write
        cmp     al, 9
        je      .write
        mov     word [es:bx + RQ_STATUS], ERROR_UNKNOWN
        jmp     .end
.init:
        call    initialise
        jmp     .end
.media_check:
        mov     byte [es:bx + RQ_CHANGED], 1    ; not changed
        jmp     .end
.build_bpb:
        mov     word [es:bx + RQ_BPB], bpb
        mov     [es:bx + RQ_BPB + 2], cs
        jmp     .end
.read:
        xor     bp, bp                  ; from the disk
        jmp     .transfer
.write:
        mov     bp, 1
.transfer:
        call    transfer
        jnc     .end
        mov     word [es:bx + RQ_STATUS], ERROR_SECTOR
        mov     word [es:bx + RQ_COUNT], 0
.end:   REQUEST_DONE

; The request at ES:BX, to the disk when BP is 1, from it when 0. Carry when its sectors are not all on the
; disk.
transfer:
        mov     ax, [es:bx + RQ_START]
        xor     dx, dx
        cmp     ax, 0FFFFh
        jne     .sector
        mov     ax, [es:bx + RQ_START32]
        mov     dx, [es:bx + RQ_START32 + 2]
.sector:
        mov     cx, [es:bx + RQ_COUNT]
        test    dx, dx
        jnz     .outside
        mov     si, ax
        add     si, cx
        jc      .outside
        cmp     si, SECTORS
        ja      .outside
        test    cx, cx
        jz      .whole
        cmp     byte [mode], 'C'
        je      .conventional

        ; DX:AX = where the sector is in extended memory.
        mov     dx, ax
        shr     dx, 7
        shl     ax, 9
        add     dl, EXTENDED_BASE
        mov     [disk_low], ax
        mov     [disk_high], dx
        ; DI:SI = the linear transfer address.
        mov     ax, [es:bx + RQ_ADDRESS + 2]
        mov     dx, 16
        mul     dx
        add     ax, [es:bx + RQ_ADDRESS]
        adc     dx, 0
        mov     [memory_low], ax
        mov     [memory_high], dx
.chunk:
        mov     si, cx
        cmp     si, CHUNK_SECTORS
        jbe     .this_chunk
        mov     si, CHUNK_SECTORS
.this_chunk:
        push    cx
        push    si
        mov     cx, si
        shl     cx, 9                   ; bytes
        test    bp, bp
        jnz     .to_disk
        mov     ax, [disk_low]
        mov     dl, [disk_high]
        MOVE_BASE table, MOVE_SOURCE
        mov     ax, [memory_low]
        mov     dl, [memory_high]
        MOVE_BASE table, MOVE_DESTINATION
        jmp     .move
.to_disk:
        mov     ax, [memory_low]
        mov     dl, [memory_high]
        MOVE_BASE table, MOVE_SOURCE
        mov     ax, [disk_low]
        mov     dl, [disk_high]
        MOVE_BASE table, MOVE_DESTINATION
.move:
        push    es
        push    bx
        push    ds
        pop     es
        mov     bx, table
        xor     si, si
        xor     di, di
        mov     ah, 90h
        int     1Fh
        pop     bx
        pop     es
        pop     si
        pop     cx
        jc      .failed
        mov     ax, si
        shl     ax, 9
        add     [disk_low], ax
        adc     word [disk_high], 0
        add     [memory_low], ax
        adc     word [memory_high], 0
        sub     cx, si
        jnz     .chunk
.whole:
        clc
        ret
.outside:
        stc
        ret
.failed:
        stc
        ret

.conventional:
        ; AX = the sector, CX = the count; the segments of the sector and of the transfer address.
        shl     ax, 5                   ; paragraphs
        add     ax, [data_segment]
        mov     dx, ax
        mov     ax, [es:bx + RQ_ADDRESS]
        mov     di, ax
        shr     ax, 4
        add     ax, [es:bx + RQ_ADDRESS + 2]
        and     di, 0Fh
        push    ds
        push    es
.one_sector:
        push    cx
        mov     cx, SECTOR / 2
        test    bp, bp
        jnz     .sector_to_disk
        mov     ds, dx
        mov     es, ax
        xor     si, si
        push    di
        rep     movsw
        pop     di
        jmp     .next_sector
.sector_to_disk:
        mov     ds, ax
        mov     es, dx
        mov     si, di
        push    di
        xor     di, di
        rep     movsw
        pop     di
.next_sector:
        pop     cx
        add     ax, SECTOR / 16
        add     dx, SECTOR / 16
        loop    .one_sector
        pop     es
        pop     ds
        clc
        ret

disk_low:       dw      0
disk_high:      dw      0
memory_low:     dw      0
memory_high:    dw      0

resident_end:

; Left behind once initialised, unless the conventional disk follows it. ES:BX is the request.
initialise:
        ; The command line: the first X or C behind the driver's name, which may end in a 0 byte.
        push    ds
        lds     si, [es:bx + RQ_LINE]
        mov     cx, 128
.skip_name:
        lodsb
        cmp     al, ' '
        je      .options
        test    al, al
        je      .options
        cmp     al, 0Dh
        je      .line_done
        cmp     al, 0Ah
        je      .line_done
        loop    .skip_name
        jmp     .line_done
.options:
        dec     cx
        jz      .line_done
        lodsb
        cmp     al, 0Dh
        je      .line_done
        cmp     al, 0Ah
        je      .line_done
        and     al, 0DFh
        cmp     al, 'X'
        je      .found
        cmp     al, 'C'
        je      .found
        jmp     .options
.found:
        mov     [cs:mode], al
.line_done:
        pop     ds

        mov     byte [es:bx + RQ_UNITS], 1
        mov     word [es:bx + RQ_BPB], bpb_table
        mov     [es:bx + RQ_BPB + 2], cs
        mov     word [es:bx + RQ_BREAK], resident_end
        mov     [es:bx + RQ_BREAK + 2], cs
        mov     al, [es:bx + RQ_DRIVE]
        add     al, 'A'
        mov     [drive_text], al
        mov     al, [mode]
        mov     [mode_text], al
        cmp     al, 'C'
        jne     .extended
        ; The disk from the paragraph behind this code, and the driver ends behind it.
        mov     ax, cs
        add     ax, (image_end - $$ + 15) / 16
        mov     [data_segment], ax
        add     ax, SECTORS * SECTOR / 16
        mov     word [es:bx + RQ_BREAK], 0
        mov     [es:bx + RQ_BREAK + 2], ax
        jmp     .lay_out
.extended:
        push    es
        xor     ax, ax
        mov     es, ax
        cmp     byte [es:0401h], (SECTORS * SECTOR + 1FFFFh) / 20000h
        pop     es
        jae     .lay_out
        ; Too little extended memory: no disk.
        mov     byte [es:bx + RQ_UNITS], 0
        mov     word [es:bx + RQ_BREAK], 0
        mov     dx, no_memory_text
        mov     ah, 09h
        int     21h
        ret

.lay_out:
        ; The system area: a boot sector with the BPB, the FAT with its media byte, an empty root.
        push    es
        push    bx
        push    cs
        pop     es
        mov     di, sector_buffer
        mov     cx, SECTOR / 2
        xor     ax, ax
        rep     stosw
        mov     byte [sector_buffer], 0EBh
        mov     byte [sector_buffer + 1], 3Ch
        mov     byte [sector_buffer + 2], 90h
        mov     si, oem
        mov     di, sector_buffer + 3
        mov     cx, 8
        rep     movsb
        mov     si, bpb
        mov     cx, BPB_SIZE
        rep     movsb
        mov     word [sector_buffer + SECTOR - 2], 0AA55h
        xor     dx, dx
        call    write_system_sector
        mov     di, sector_buffer
        mov     cx, SECTOR / 2
        xor     ax, ax
        rep     stosw
        mov     word [sector_buffer], 0FF00h | MEDIA
        mov     byte [sector_buffer + 2], 0FFh
        mov     dx, 1
        call    write_system_sector
        mov     word [sector_buffer], 0
        mov     byte [sector_buffer + 2], 0
.rest:
        inc     dx
        call    write_system_sector
        cmp     dx, SYSTEM_SECTORS - 1
        jb      .rest
        pop     bx
        pop     es
        mov     dx, installed_text
        mov     ah, 09h
        int     21h
        ret

; The sector buffer to system sector DX, through the driver's own transfer. Keeps DX.
write_system_sector:
        push    dx
        push    es
        push    bx
        push    cs
        pop     es
        mov     bx, own_request
        mov     [own_request + RQ_START], dx
        mov     word [own_request + RQ_COUNT], 1
        mov     word [own_request + RQ_ADDRESS], sector_buffer
        mov     [own_request + RQ_ADDRESS + 2], cs
        mov     bp, 1
        call    transfer
        pop     bx
        pop     es
        pop     dx
        ret

oem:            db      "MGERAMD "
installed_text: db      "RAMDISK "
mode_text:      db      "X AS "
drive_text:     db      "?:", 13, 10, "$"
no_memory_text: db      "RAMDISK NO MEMORY", 13, 10, "$"
own_request:    times 30 db 0
sector_buffer:  times SECTOR db 0
image_end:
