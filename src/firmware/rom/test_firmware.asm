; The initial test firmware, seen at F800:0000 in place of the BIOS while its bank is switched in.
;
; It checks the memory, counting on the screen as it goes, and hands over to the BIOS. The memory switches
; are left alone. Interrupts stay off throughout, since every handler is in the other bank.

%include "machine.inc"

GDC_STATUS              equ     60h
VERTICAL_SYNC           equ     20h

; Extended memory is reached without leaving real mode, through the first of the 16 KB windows.
WINDOW_SEGMENT          equ     0C000h
WINDOW_PAGE             equ     08E1h   ; the address within the megabyte, in units of 4 KB
WINDOW_BANK             equ     08E9h   ; the megabyte; reads 0 if it is fitted. Bank 0 closes a window.

BASE_MEMORY_KB          equ     640
PAGE_KB                 equ     16      ; to be quick, only the start of each page is checked:
BASE_SAMPLE_WORDS       equ     2048    ; this much of base memory,
EXTENDED_SAMPLE_WORDS   equ     32      ; and this much of extended memory, of which there may be 13 MB
RESULT_FRAMES           equ     16      ; how long the result stays on the screen

; Places on the screen.
TITLE_AT                equ     0
MODEL_AT                equ     TEXT_ROW
MEMORY_AT               equ     3 * TEXT_ROW
BASE_SIZE_AT            equ     MEMORY_AT + 2 * 9       ; the last digit of each number
EXTENDED_SIZE_AT        equ     MEMORY_AT + 2 * 19
RESULT_AT               equ     MEMORY_AT + 2 * 23

; ---------------------------------------------------------------------------------------------------------
; One entry for each model. The jump at FFFF0h, which the ROM set-up writes, chooses.

%macro  entry 2                         ; offset, the model's name
        assert_offset %1
        mov     al, %2 - model_names
        jmp     short start
%endmacro

        entry   0, vx_name
        entry   4, epson_name
        entry   8, vm_name

start:
        cli
        cld
        set_up_stack
        push    cs
        pop     ds
        cbw
        add     ax, model_names
        mov     si, ax
        mov     di, MODEL_AT
        call    print
        mov     si, title
        mov     di, TITLE_AT
        call    print
        mov     si, memory_text
        mov     di, MEMORY_AT
        call    print

; From here on BX counts the kilobytes found good.
check_base_memory:
        xor     bx, bx
.page:
        imul    ax, bx, 1024 / 16
        mov     es, ax
        mov     si, BASE_SAMPLE_WORDS
        mov     bp, .good
        jmp     check_words
.good:
        add     bx, PAGE_KB
        mov     di, BASE_SIZE_AT
        call    print_number
        cmp     bx, BASE_MEMORY_KB
        jb      .page

check_extended_memory:
        xor     bx, bx
.page:
        mov     al, bh                  ; the bank: 1 + BX / 1024
        shr     al, 2
        inc     al
        mov     dx, WINDOW_BANK
        out     dx, al
        in      al, dx
        test    al, al
        jnz     .done
        mov     ax, bx
        shr     ax, 2
        mov     dx, WINDOW_PAGE
        out     dx, al
        push    WINDOW_SEGMENT
        pop     es
        mov     si, EXTENDED_SAMPLE_WORDS
        mov     bp, .good
        jmp     check_words
.good:
        add     bx, PAGE_KB
        mov     di, EXTENDED_SIZE_AT
        call    print_number
        jmp     .page
.done:
        xor     al, al
        mov     dx, WINDOW_BANK
        out     dx, al
        mov     dx, WINDOW_PAGE
        out     dx, al

        mov     si, ok_text
        mov     di, RESULT_AT
        call    print
        mov     cx, RESULT_FRAMES
.frame:
        call    wait_for_frame
        loop    .frame

; Switching the bank takes this code away, so the last two instructions run from RAM.
leave_for_bios:
        xor     ax, ax
        mov     es, ax
        mov     si, .code
        mov     di, BANK_SWITCH_CODE
        mov     cx, .code_end - .code
        rep movsb
        mov     dx, ROM_BANK
        mov     al, ROM_BANK_BIOS
        jmp     0:BANK_SWITCH_CODE
.code:
        out     dx, al
        jmp     BIOS_SEGMENT:BIOS_REINIT_CELL
.code_end:

; ---------------------------------------------------------------------------------------------------------
; Checks that every bit of the SI words at ES:0 can hold both values. Returns through BP, because the
; stack lies in the memory under test.

check_words:
        mov     ax, 55AAh
.pattern:
        xor     di, di
        mov     cx, si
        rep stosw
        xor     di, di
        mov     cx, si
        repe scasw
        jne     memory_error
        not     ax
        test    ax, ax
        js      .pattern                ; once more, with AA55h
        jmp     bp

memory_error:
        mov     si, error_text
        mov     di, RESULT_AT
        call    print
.stop:
        hlt
        jmp     .stop

; Prints the text at SI, up to its zero, at the screen offset DI.
print:
        push    TEXT_SEGMENT
        pop     es
        xor     ah, ah
.next:
        lodsb
        test    al, al
        jz      .done
        stosw
        jmp     .next
.done:
        ret

; Prints BX in decimal, leftwards from its last digit at the screen offset DI.
print_number:
        push    TEXT_SEGMENT
        pop     es
        mov     ax, bx
        mov     cx, 10
.digit:
        xor     dx, dx
        div     cx
        add     dl, '0'
        mov     [es:di], dx
        sub     di, 2
        test    ax, ax
        jnz     .digit
        ret

wait_for_frame:
        in      al, GDC_STATUS
        test    al, VERTICAL_SYNC
        jnz     wait_for_frame
.display:
        in      al, GDC_STATUS
        test    al, VERTICAL_SYNC
        jz      .display
        ret

model_names:
vx_name:        db      "MODEL VX", 0
epson_name:     db      "MODEL EPSON", 0
vm_name:        db      "MODEL VM", 0
memory_text:    db      "MEMORY   0KB +     0KB", 0
ok_text:        db      "OK", 0
error_text:     db      "ERROR", 0

; The ROM set-up also copies these 39 bytes, the firmware's name, into the area of the ROM BASIC.
        at_offset 1CE3h
title:  db      "Marigold Engine initial test firmware", 0, 0
        assert_offset 1CE3h + 39

; The image ends here, and is placed whole.
        at_offset 2430h
