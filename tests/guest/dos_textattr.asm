; Under DOS: the text screen as an editor or a game draws it, over graphics, one step for each key pressed.
;   1. The cursor off; graphics on with all 400 lines, plane B holding 0Fh and plane G 33h in every byte.
;      Text VRAM cell i (0-1999) holds attribute (i + 5 * (i >> 8)) & 0FFh, so that every attribute shows
;      and each kanji meets many; its code is 'A' + i mod 58, but for columns 14 and 15 of every 16, which
;      hold a kanji (JIS 30h, 21h + i / 16 mod 94) in both halves.
;   2. Plain attributes (row mod 7 + 1 as colour); the four rows from row 4 on are kept still (SUR 1Ch), the
;      ten below them (SDR 9) scroll smoothly: at each vertical sync SSL takes the next of 0-15, three times.
;      Then SSL 0.
;   3. The same in 20 rows of 20 lines, as INT 18h AH=0Ah AL=01h sets them.
;   then SUR and SDR 0, 25 rows again (INT 18h AH=0Ah AL=0), graphics off, the text cleared (INT 18h AH=16h), the cursor on, and return.

%include "dos.inc"

CELLS   equ     2000
SCROLLS equ     48

        mov ah, 12h                     ; cursor off
        int 18h
        mov ah, 42h
        mov ch, 0C0h
        int 18h
        mov ah, 40h
        int 18h
        cld
        mov ax, 0A800h
        mov es, ax
        xor di, di
        mov ax, 0F0Fh
        mov cx, 16000
        rep stosw
        mov ax, 0B000h
        mov es, ax
        xor di, di
        xor ax, ax
        mov cx, 16000
        rep stosw
        mov ax, 0B800h
        mov es, ax
        xor di, di
        mov ax, 3333h
        mov cx, 16000
        rep stosw

        mov ax, 0A000h
        mov es, ax
        xor bx, bx                      ; the cell
.fill:  mov ax, bx                      ; its attribute
        shr ax, 8
        mov cx, ax
        shl ax, 2
        add ax, cx
        add ax, bx
        mov di, bx
        shl di, 1
        mov [es:di + 2000h], al
        mov ax, bx                      ; its code
        and ax, 0Fh
        cmp ax, 14
        jb .single
        mov ax, bx
        shr ax, 4
        xor dx, dx
        mov cx, 94
        div cx
        add dl, 21h
        mov ah, dl
        mov al, 30h - 20h
        test bx, 1
        jz .code
        or al, 80h                      ; the right half, as DOS writes it
        jmp .code
.single:
        mov ax, bx
        xor dx, dx
        mov cx, 58
        div cx
        mov ax, dx
        add ax, 'A'
.code:  mov [es:di], ax
        inc bx
        cmp bx, CELLS
        jb .fill

        mov ah, 00h
        int 18h

        xor bx, bx                      ; plain attributes
.plain: mov ax, bx
        xor dx, dx
        mov cx, 80
        div cx
        call text_colour
        or al, 01h
        mov di, bx
        shl di, 1
        mov [es:di + 2000h], al
        inc bx
        cmp bx, CELLS
        jb .plain
        mov al, 1Ch
        out 78h, al
        mov al, 9
        out 7Ah, al
        call scroll

        mov ah, 00h
        int 18h

        mov ah, 0Ah                     ; 20 rows of 20 lines
        mov al, 01h
        int 18h
        call scroll

        mov ah, 00h
        int 18h

        xor al, al
        out 78h, al
        out 7Ah, al
        mov ah, 0Ah
        mov al, 0
        int 18h
        mov ah, 41h
        int 18h
        mov ah, 16h
        mov dx, 0E120h
        int 18h
        mov ah, 11h
        int 18h
        EXIT

; SSL 0-15 at each vertical sync, three times, and then 0.
scroll: xor bx, bx
.next:  call vsync_start
        mov al, bl
        and al, 0Fh
        out 76h, al
        inc bx
        cmp bx, SCROLLS
        jb .next
        call vsync_start
        xor al, al
        out 76h, al
        ret

; Waits for the text GDC's vertical sync to begin.
vsync_start:
        in al, 60h
        test al, 20h
        jnz vsync_start
.wait:  in al, 60h
        test al, 20h
        jz .wait
        ret

        TEXT_COLOUR_ROUTINE
