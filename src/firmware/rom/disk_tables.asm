; The floppy parameter tables, which the ROM set-up places at FF180h, FF2B7h and FF2DFh.
;
; A row for each sector length; in it, for MFM and then for FM: the last sector of a track, the gap length,
; the sectors that formatting writes and the gap that it leaves. Zeros mark a format that does not exist.

%include "machine.inc"

;               MFM                     FM
; 1.44 MB
        db      00h, 00h, 00h, 00h,     00h, 00h, 00h, 00h      ; 128 bytes
        db      00h, 00h, 00h, 00h,     00h, 00h, 00h, 00h      ; 256
        db      12h, 1Bh, 12h, 54h,     00h, 00h, 00h, 00h      ; 512
        db      00h, 00h, 00h, 00h,     00h, 00h, 00h, 00h      ; 1024

; High density
        assert_offset 32
        db      00h, 00h, 00h, 00h,     1Ah, 07h, 1Ah, 1Bh
        db      1Ah, 0Eh, 1Ah, 36h,     0Fh, 0Eh, 0Fh, 2Ah
        db      0Fh, 1Bh, 0Fh, 50h,     08h, 1Bh, 08h, 3Ah
        db      08h, 35h, 08h, 74h,     00h, 00h, 00h, 00h

; Double density
        assert_offset 64
        db      00h, 00h, 00h, 00h,     10h, 07h, 10h, 1Bh
        db      10h, 0Eh, 10h, 36h,     09h, 0Eh, 09h, 2Ah
        db      09h, 2Ah, 09h, 50h,     05h, 1Bh, 05h, 3Ah
        db      05h, 35h, 05h, 74h,     00h, 00h, 00h, 00h

        assert_offset 96
