; Under DOS: stops the resident music driver through INT 61h, frees it, and prints its counts.

%include "dos.inc"

        STOP_RESIDENT "MU"

labels:         db      "TICKS=$", " NOFLAG=$", 0
