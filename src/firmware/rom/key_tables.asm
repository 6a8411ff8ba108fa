; The eight key tables at FD80:0E00: the character that each key gives in each shift state.
;
; A table is indexed by the key code and follows the rows of the keyboard:
;
;   00h  ESC 1 2 3 4 5 6 7 8 9 0 - ^ ¥ BS
;   0Fh  TAB Q W E R T Y U I O P @ [ RETURN
;   1Dh  A S D F G H J K L ; : ]
;   29h  Z X C V B N M , . / _
;   34h  SPACE, XFER, ROLL UP, ROLL DOWN, INS, DEL, the four arrows, HOME, HELP
;   40h  the ten-key pad, then NFER
;   56h  F1 to F10, whose key codes are 62h-6Bh
;
; XFER, HOME, NFER and the function keys give no character: their entry is the key code to report.

%include "machine.inc"

NONE                    equ     0FFh
ESC                     equ     1Bh
BS                      equ     08h
TAB                     equ     09h
RETURN                  equ     0Dh

; Half-width katakana, from the UTF-8 of this file to JIS X 0201.
%macro  kana 1
        %strlen %%length %1
        %assign %%at 1
        %rep    %%length / 3
        %substr %%character %1 %%at, 3
        db      (__?utf16?__(%%character) - 0FF61h + 0A1h)
        %assign %%at %%at + 3
        %endrep
%endmacro

; The control codes of some characters.
%macro  ctrl 1
        %strlen %%length %1
        %assign %%at 1
        %rep    %%length
        %substr %%character %1 %%at
        db      %%character & 1Fh
        %assign %%at %%at + 1
        %endrep
%endmacro

%define DIGIT_PAD "-/789*456+123=0,."

; Everything from SPACE on: the codes of XFER, HOME, NFER and F1, then the characters of the ten-key pad.
%macro  other_keys 5+
        assert_offset table * 60h + 34h
        db      " ", %1, 0, 0, 0, 0, 0, 0, 0, 0, %2, 0
        db      %5, %3
        times 4 db NONE
        %assign %%key 0
        %rep    10
        db      %4 == NONE ? NONE : %4 + %%key
        %assign %%key %%key + 1
        %endrep
        %assign table table + 1
%endmacro

%macro  unshifted_other_keys 0
        other_keys 35h, 3Eh, 51h, 62h, DIGIT_PAD
%endmacro

%macro  shifted_other_keys 0
        other_keys 0A5h, 0AEh, 0A1h, 82h, DIGIT_PAD
%endmacro

%assign table 0

; Plain
        db      ESC, "1234567890-^\", BS
        db      TAB, "qwertyuiop@[", RETURN
        db      "asdfghjkl;:]"
        db      "zxcvbnm,./", NONE
        unshifted_other_keys

; SHIFT
        db      ESC, '!"', "#$%&'()0=`|", BS
        db      TAB, "QWERTYUIOP~{", RETURN
        db      "ASDFGHJKL+*}"
        db      "ZXCVBNM<>?_"
        shifted_other_keys

; CAPS
        db      ESC, "1234567890-^\", BS
        db      TAB, "QWERTYUIOP@[", RETURN
        db      "ASDFGHJKL;:]"
        db      "ZXCVBNM,./", NONE
        unshifted_other_keys

; CAPS and SHIFT
        db      ESC, '!"', "#$%&'()0=`|", BS
        db      TAB, "qwertyuiop~{", RETURN
        db      "asdfghjkl+*}"
        db      "zxcvbnm<>?_"
        shifted_other_keys

; KANA
        db      ESC
        kana    "ﾇﾌｱｳｴｵﾔﾕﾖﾜﾎﾍｰ"
        db      BS, TAB
        kana    "ﾀﾃｲｽｶﾝﾅﾆﾗｾﾞﾟ"
        db      RETURN
        kana    "ﾁﾄｼﾊｷｸﾏﾉﾘﾚｹﾑ"
        kana    "ﾂｻｿﾋｺﾐﾓﾈﾙﾒﾛ"
        unshifted_other_keys

; KANA and SHIFT: the small kana and the punctuation
        db      ESC
        kana    "ﾇﾌｧｩｪｫｬｭｮｦﾎﾍｰ"
        db      BS, TAB
        kana    "ﾀﾃｨｽｶﾝﾅﾆﾗｾﾞ｢"
        db      RETURN
        kana    "ﾁﾄｼﾊｷｸﾏﾉﾘﾚｹ｣"
        kana    "ｯｻｿﾋｺﾐﾓ､｡･ﾛ"
        shifted_other_keys

; GRPH: the date kanji on the digits, blocks and card suits on the letters, box lines on the ten-key pad
        db      ESC, NONE, NONE, NONE, NONE, 0F2h, 0F3h, 0F4h, 0F5h, 0F6h, 0F7h, 8Ch, 8Bh, 0F1h, BS
        db      TAB, 9Ch, 9Dh, 0E4h, 0E5h, 0EEh, 0EFh, 0F0h, 0E8h, 0E9h, 8Dh, 8Ah, NONE, RETURN
        db      9Eh, 9Fh, 0E6h, 0E7h, 0ECh, 0EDh, 0EAh, 0EBh, 8Eh, 89h, 94h, NONE
        db      80h, 81h, 82h, 83h, 84h, 85h, 86h, 87h, 88h, 97h, NONE
        other_keys 35h, NONE, 51h, NONE, \
                NONE, NONE, 98h, 91h, 99h, 95h, 0E1h, 0E2h, 0E3h, 0E0h, 93h, 8Fh, 92h, 96h, 9Ah, 90h, 9Bh

; CTRL
        db      ESC
        times 11 db NONE
        ctrl    "^\"
        db      BS, TAB
        ctrl    "QWERTYUIOP@["
        db      RETURN
        ctrl    "ASDFGHJKL"
        db      NONE, NONE
        ctrl    "]ZXCVBNM"
        db      NONE, NONE, NONE
        ctrl    "_"
        other_keys 0B5h, NONE, 0B1h, 92h, DIGIT_PAD

        assert_offset 8 * 60h
