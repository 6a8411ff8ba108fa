// Opening and closing the sound stream together with every generator that feeds it.

#pragma once

namespace mge {

// Without a stream the generators are set up all the same, and the machine runs silently.
void machine_open_sound();
void machine_close_sound();

}  // namespace mge
