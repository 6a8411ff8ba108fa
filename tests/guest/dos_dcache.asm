; Under DOS: a resident disk cache as users of the machine ran them. It hooks INT 1Bh and keeps what reads and
; writes of up to 8 KB carried, a request a slot, in extended memory from 1 MB, through the BIOS block move
; (INT 1Fh), and serves reads from there. Writes go through to the disk, or, with D on the command line, stay
; in the cache until the disks have been idle for a while, when its timer hook writes them out. Anything else
; first writes out and forgets what the cache holds of that drive. Before it serves a floppy's read it asks
; the BIOS to sense the drive, and forgets the drive when there is no disk in it. It runs the timer at 1 kHz
; and counts the vertical syncs meanwhile. It checks that every read and write of the BIOS gives back the
; registers as the hook passed them on.
;
; DCACHE [D] installs it; DCACHE S waits until it has written everything out and prints its counts:
; HITS, MISSES, DIRTY (writes kept), FLUSHED, REGS (BIOS calls that changed a register), XERR (block moves
; that failed), FERR (flushes that failed), MEDIA (drives forgotten for want of a disk), TICKS, VSYNCS.

%include "dos.inc"
%include "block_move.inc"

SLOTS           equ     40
SLOT_SIZE       equ     8192
EXT_BASE        equ     10h             ; bits 16 to 23 of 1 MB
IDLE_TICKS      equ     20
RATE            equ     1000
SIGNATURE       equ     'DC'

; An entry of the table.
E_VALID         equ     0
E_AL            equ     1
E_CX            equ     2
E_DX            equ     4
E_BX            equ     6
E_DIRTY         equ     8
E_AH            equ     9
E_SLOT          equ     10
ENTRY           equ     12
KEY_AH          equ     0C0h            ; MT and MFM
DEVICE_BITS     equ     0F3h

        jmp     install

old1b:          dd      0
old08:          dd      0
old0a:          dd      0
old_mask:       db      0
busy:           db      0
delayed:        db      0
idle:           dw      0
next_victim:    dw      entries
; The counts, in this order, for DCACHE S.
counts:
hits:           dw      0
misses:         dw      0
dirtied:        dw      0
flushed:        dw      0
regerr:         dw      0
xerr:           dw      0
ferr:           dw      0
media:          dw      0
ticks:          dw      0
vsyncs:         dw      0
COUNTS          equ     ($ - counts) / 2
dirty_count:    dw      0
saved:          times 9 dw 0            ; the registers passed on to the BIOS
caller_ss:      dw      0
caller_sp:      dw      0
move_count:     dw      0

table:
        BLOCK_MOVE_TABLE

entries:        times SLOTS * ENTRY db 0
entries_end:

        dw      SIGNATURE
on_1b:
        cmp     byte [cs:busy], 0
        jne     .chain
        mov     byte [cs:busy], 1
        mov     word [cs:idle], 0
        sti
        push    si
        call    serve
        pop     si
        push    bp
        mov     bp, sp
        jc      .carry
        and     byte [bp + 6], 0FEh
        jmp     .back
.carry: or      byte [bp + 6], 01h
.back:  pop     bp
        mov     byte [cs:busy], 0
        iret
.chain: jmp     far [cs:old1b]

; The request in the registers; gives back what the caller is to see, carry for an error.
serve:
        push    ax
        and     ah, 0Fh
        cmp     ah, 06h
        je      .read
        cmp     ah, 05h
        je      .write
        cmp     ah, 04h
        pop     ax
        je      .sense
        call    forget_device
        jmp     bios
.sense:
        call    bios
        jnc     .sensed
        call    no_disk
        stc
.sensed:
        ret

.read:
        pop     ax
        call    cacheable
        jc      .pass
        call    find
        jc      .miss
        call    is_floppy
        jne     .hit
        push    ax
        mov     ah, 04h
        call    bios
        pop     ax
        jnc     .hit
        call    no_disk
        jmp     .miss
.hit:
        push    di
        mov     di, [cs:si + E_SLOT]
        call    from_ext
        pop     di
        inc     word [cs:hits]
        xor     ah, ah
        clc
        ret
.miss:
        call    flush_device
        call    bios_checked
        jc      .done
        test    ah, ah
        jnz     .done
        inc     word [cs:misses]
        call    keep_sector
        clc
.done:  ret
.pass:
        call    flush_device
        jmp     bios_checked

.write:
        pop     ax
        call    cacheable
        jc      .write_past
        call    forget_others
        cmp     byte [cs:delayed], 0
        jne     .keep
        call    bios_checked
        jc      .done
        test    ah, ah
        jnz     .done
        call    keep_sector
        clc
        ret
.keep:
        call    keep_sector
        cmp     byte [cs:si + E_DIRTY], 0
        jne     .kept
        mov     byte [cs:si + E_DIRTY], 1
        inc     word [cs:dirty_count]
.kept:  mov     [cs:si + E_AH], ah
        inc     word [cs:dirtied]
        xor     ah, ah
        clc
        ret
.write_past:
        call    forget_device
        jmp     bios_checked

; Carry when the request is too large for a slot.
cacheable:
        test    bx, bx
        jz      .no
        cmp     bx, SLOT_SIZE
        ja      .no
        clc
        ret
.no:    stc
        ret

; ZF when AL names a floppy drive.
is_floppy:
        push    ax
        and     al, 70h
        cmp     al, 00h
        pop     ax
        je      .hard
        push    ax
        xor     ah, ah
        cmp     ah, ah                  ; ZF
        pop     ax
        ret
.hard:  push    ax
        or      al, 1                   ; NZ
        pop     ax
        ret

; The BIOS as the vector had it, with carry as it returns it.
bios:
        pushf
        call    far [cs:old1b]
        ret

; The same, and counts a register other than AH that it did not give back.
bios_checked:
        mov     [cs:saved], bx
        mov     [cs:saved + 2], cx
        mov     [cs:saved + 4], dx
        mov     [cs:saved + 6], bp
        mov     [cs:saved + 8], si
        mov     [cs:saved + 10], di
        mov     [cs:saved + 12], es
        mov     [cs:saved + 14], ds
        mov     [cs:saved + 16], al
        pushf
        call    far [cs:old1b]
        pushf
        cmp     bx, [cs:saved]
        jne     .changed
        cmp     cx, [cs:saved + 2]
        jne     .changed
        cmp     dx, [cs:saved + 4]
        jne     .changed
        cmp     bp, [cs:saved + 6]
        jne     .changed
        cmp     si, [cs:saved + 8]
        jne     .changed
        cmp     di, [cs:saved + 10]
        jne     .changed
        push    ax
        mov     ax, es
        cmp     ax, [cs:saved + 12]
        jne     .changed_ax
        mov     ax, ds
        cmp     ax, [cs:saved + 14]
        jne     .changed_ax
        pop     ax
        cmp     al, [cs:saved + 16]
        jne     .changed
        popf
        ret
.changed_ax:
        pop     ax
.changed:
        inc     word [cs:regerr]
        popf
        ret

; SI = the entry of the request in AL, AH, CX, DX and BX; carry when there is none.
find:
        mov     si, entries
.entry:
        cmp     byte [cs:si + E_VALID], 0
        je      .next
        call    same_key
        je      .found
.next:  add     si, ENTRY
        cmp     si, entries_end
        jb      .entry
        stc
        ret
.found: clc
        ret

; ZF when the entry at SI is the request's.
same_key:
        cmp     [cs:si + E_AL], al
        jne     .done
        cmp     [cs:si + E_CX], cx
        jne     .done
        cmp     [cs:si + E_DX], dx
        jne     .done
        cmp     [cs:si + E_BX], bx
        jne     .done
        push    ax
        mov     al, [cs:si + E_AH]
        xor     al, ah
        test    al, KEY_AH
        pop     ax
.done:  ret

; ZF when the entry at SI is of the drive in AL.
same_device:
        push    ax
        xor     al, [cs:si + E_AL]
        test    al, DEVICE_BITS
        pop     ax
        ret

; SI = an entry for the request, its own or a free one or the next in turn, written out first when it must be.
take_slot:
        call    find
        jnc     .fill
        mov     si, entries
.free:  cmp     byte [cs:si + E_VALID], 0
        je      .fill
        add     si, ENTRY
        cmp     si, entries_end
        jb      .free
        mov     si, [cs:next_victim]
        push    si
        add     si, ENTRY
        cmp     si, entries_end
        jb      .turn
        mov     si, entries
.turn:  mov     [cs:next_victim], si
        pop     si
        call    flush_entry
.fill:  mov     byte [cs:si + E_VALID], 1
        mov     [cs:si + E_AL], al
        mov     [cs:si + E_AH], ah
        mov     [cs:si + E_CX], cx
        mov     [cs:si + E_DX], dx
        mov     [cs:si + E_BX], bx
        ret

; SI = the request's entry, as take_slot gives it, with the request's BX bytes at ES:BP copied to its slot.
; Keeps DI.
keep_sector:
        call    take_slot
        push    di
        mov     di, [cs:si + E_SLOT]
        call    to_ext
        pop     di
        ret

; Writes out the entry at SI when it is dirty. Keeps every register.
flush_entry:
        cmp     byte [cs:si + E_DIRTY], 0
        jne     .write
        ret
.write: pusha
        push    es
        mov     byte [cs:si + E_DIRTY], 0
        dec     word [cs:dirty_count]
        push    cs
        pop     es
        mov     bp, flush_buffer
        mov     di, [cs:si + E_SLOT]
        mov     bx, [cs:si + E_BX]
        call    from_ext
        mov     al, [cs:si + E_AL]
        mov     ah, [cs:si + E_AH]
        mov     bx, [cs:si + E_BX]
        mov     cx, [cs:si + E_CX]
        mov     dx, [cs:si + E_DX]
        call    bios_checked
        jc      .failed
        test    ah, ah
        jz      .done
.failed:
        inc     word [cs:ferr]
.done:  inc     word [cs:flushed]
        pop     es
        popa
        ret

; Writes out what the cache keeps of the drive in AL. Keeps every register.
flush_device:
        push    si
        mov     si, entries
.entry: cmp     byte [cs:si + E_VALID], 0
        je      .next
        call    same_device
        jne     .next
        call    flush_entry
.next:  add     si, ENTRY
        cmp     si, entries_end
        jb      .entry
        pop     si
        ret

; Writes out and forgets what the cache keeps of the drive in AL: all of it, or all but the request's own.
forget_device:
        push    si
        mov     si, -1
        jmp     forget
forget_others:
        push    si
        call    find
        jnc     forget
        mov     si, -1
forget:
        push    di
        mov     di, si
        mov     si, entries
.entry: cmp     byte [cs:si + E_VALID], 0
        je      .next
        cmp     si, di
        je      .next
        call    same_device
        jne     .next
        call    flush_entry
        mov     byte [cs:si + E_VALID], 0
.next:  add     si, ENTRY
        cmp     si, entries_end
        jb      .entry
        pop     di
        pop     si
        ret

; The drive in AL has no disk: what the cache kept of it is gone.
no_disk:
        inc     word [cs:media]
        jmp     forget_device

; DX:AX = the linear address of ES:BP.
buffer_linear:
        mov     ax, es
        mov     dx, 16
        mul     dx
        add     ax, bp
        adc     dx, 0
        ret

; DX:AX = the address of slot DI in extended memory.
slot_linear:
        mov     ax, di
        mov     dx, di
        shl     ax, 13
        shr     dx, 3
        add     dx, EXT_BASE
        ret

; BX bytes from ES:BP to slot DI, and from slot DI to ES:BP. Keep every register.
to_ext:
        pusha
        push    es
        mov     [cs:move_count], bx
        call    buffer_linear
        MOVE_BASE table, MOVE_SOURCE
        call    slot_linear
        MOVE_BASE table, MOVE_DESTINATION
        jmp     move
from_ext:
        pusha
        push    es
        mov     [cs:move_count], bx
        call    slot_linear
        MOVE_BASE table, MOVE_SOURCE
        call    buffer_linear
        MOVE_BASE table, MOVE_DESTINATION
move:
        push    cs
        pop     es
        mov     bx, table
        xor     si, si
        xor     di, di
        mov     cx, [cs:move_count]
        mov     ah, 90h
        int     1Fh
        jnc     .done
        inc     word [cs:xerr]
.done:  pop     es
        popa
        ret

; The timer: once the disks have been idle, and no other request is in service, what the cache holds back
; goes out, on a stack of its own.
on_timer:
        pushf
        call    far [cs:old08]
        inc     word [cs:ticks]
        cmp     word [cs:dirty_count], 0
        je      .done
        inc     word [cs:idle]
        cmp     word [cs:idle], IDLE_TICKS
        jb      .done
        cmp     byte [cs:busy], 0
        jne     .done
        ; Not inside another handler, which would hold back the disk's own interrupt.
        push    ax
        mov     al, 0Bh
        out     00h, al
        in      al, 00h
        mov     ah, al
        mov     al, 0Bh
        out     08h, al
        in      al, 08h
        or      al, ah
        pop     ax
        jnz     .done
        mov     byte [cs:busy], 1
        mov     [cs:caller_ss], ss
        mov     [cs:caller_sp], sp
        push    cs
        pop     ss
        mov     sp, stack_top
        sti
        pusha
        push    ds
        push    es
        mov     si, entries
.entry: cmp     byte [cs:si + E_VALID], 0
        je      .next
        call    flush_entry
.next:  add     si, ENTRY
        cmp     si, entries_end
        jb      .entry
        pop     es
        pop     ds
        popa
        cli
        mov     ss, [cs:caller_ss]
        mov     sp, [cs:caller_sp]
        mov     byte [cs:busy], 0
.done:  iret

on_vsync:
        VSYNC_COUNT_AND_RETURN vsyncs

resident_code_end:
flush_buffer    equ     resident_code_end
stack_top       equ     flush_buffer + SLOT_SIZE + 1024
resident_end    equ     stack_top

; ---------------------------------------------------------------------------------------------------------

install:
        mov     si, 81h
.arg:   lodsb
        cmp     al, ' '
        je      .arg
        and     al, 0DFh
        cmp     al, 'S'
        je      report
        cmp     al, 'D'
        jne     .mode
        mov     byte [delayed], 1
.mode:
        xor     ax, ax
        mov     si, entries
.slot:  mov     [si + E_SLOT], ax
        inc     ax
        add     si, ENTRY
        cmp     si, entries_end
        jb      .slot
        HOOK_VECTOR 1Bh, on_1b, old1b
        HOOK_VECTOR 08h, on_timer, old08
        HOOK_VECTOR 0Ah, on_vsync, old0a
        push    ds
        pop     es
        TIMER_RATE RATE, old_mask
        cli
        in      al, 02h
        and     al, ~04h
        out     02h, al
        out     64h, al
        sti
        STAY_RESIDENT installed_text, resident_end

report:
        xor     ax, ax
        mov     es, ax
        les     bx, [es:1Bh * 4]
        cmp     bx, on_1b
        jne     .none
        cmp     word [es:bx - 2], SIGNATURE
        jne     .none
        ; Until the timer has written everything out: a few seconds at most.
        mov     cx, 300
.wait:  cmp     word [es:dirty_count], 0
        je      .clean
        push    cx
        mov     ah, 2Ch
        int     21h
        mov     bl, dl
.tick:  mov     ah, 2Ch
        int     21h
        cmp     dl, bl
        je      .tick
        pop     cx
        loop    .wait
.clean:
        mov     si, labels
        mov     di, counts
.count: mov     dx, si
        mov     ah, 09h
        int     21h
.skip:  lodsb
        cmp     al, '$'
        jne     .skip
        mov     ax, [es:di]
        add     di, 2
        push    si
        push    di
        call    print_number
        pop     di
        pop     si
        cmp     byte [si], 0
        jne     .count
        PRINT   crlf
        EXIT
.none:  PRINT   none_text
        EXIT

        PRINT_NUMBER_ROUTINE

installed_text: db      "DCACHE INSTALLED", 13, 10, "$"
none_text:      db      "NO DCACHE", 13, 10, "$"
crlf:           db      13, 10, "$"
labels:         db      "HITS=$ MISSES=$ DIRTY=$ FLUSHED=$ REGS=$ XERR=$ FERR=$ MEDIA=$", 13, 10, "TICKS=$ VSYNCS=$", 0
