; Under DOS: stops the resident PCM player through INT 61h, frees it, and prints its counts.

%include "dos.inc"

        STOP_RESIDENT "PC"

labels:         db      "CHUNKS=$", " FOREIGN=$", 0
