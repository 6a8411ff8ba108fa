// Makes the head movements of the floppy BIOS audible, and makes them take time.
// The pacer ends each noise through seeksnd_poll (core/board.h).

#pragma once

#include "base/types.h"

namespace mge {

struct EventItem;

// With the sound set-up: decodes the clips for the output rate, and frees them.
void seeksnd_init(u32 rate);
void seeksnd_free();
// After the stream has dropped its sources.
void seeksnd_attach_stream();
void seeksnd_reset();

// The head of a drive moved to a cylinder, where this many bytes were transferred.
void seeksnd_seek(unsigned drive, u8 cylinder, u32 bytes);
// True until the time that the last seek takes is over.
bool seeksnd_is_busy();
void seeksnd_on_seek_done(EventItem& item);
// After a state load: the wait goes on until the end that the file gave it, so that the floppy BIOS
// finishes its transfer when it would have had the machine never stopped.
void seeksnd_resume_wait();
// After a state load: the next seek starts from where the controller has each head.
void seeksnd_follow_heads();

}  // namespace mge
