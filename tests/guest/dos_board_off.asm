; Under DOS: stops the resident player of tests/guest/dos_organ_tsr.asm or dos_amd_tsr.asm through INT 61h,
; frees it, and prints its counts.

%include "dos.inc"

        STOP_RESIDENT "PL"

labels:         db      "TICKS=$", " BAD=$", 0
