; Under DOS: stops the resident codec player through INT 61h, frees it, and prints its counts.

%include "dos.inc"

        STOP_RESIDENT "CS"

labels:         db      "CHUNKS=$", " FOREIGN=$", " LATE=$", " LEAD=$", 0
