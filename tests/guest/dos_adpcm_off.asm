; Under DOS: stops the resident ADPCM player through INT 61h, frees it, and prints its counts.

%include "dos.inc"

        STOP_RESIDENT "AD"

labels:         db      "PASSES=$", " NOFLAG=$", " BAD=$", 0
