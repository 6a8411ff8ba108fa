; Under DOS: stops the resident MIDI driver through INT 61h, frees it, and prints what it counted.

%include "dos.inc"

        STOP_RESIDENT "MI"

labels:         db      "TRACK=$", " CLOCK=$", " COND=$", " TEMPO=$", " BAD=$", 0
