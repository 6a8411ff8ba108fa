; Under DOS: stops the resident clock keeper through INT 61h, frees it, and prints its counts.

%include "dos.inc"

        STOP_RESIDENT "WR"

labels:         db      "TICKS=$", " VSYNCS=$", " KEYS=$", " FEWEST=$", " MOST=$", 0
