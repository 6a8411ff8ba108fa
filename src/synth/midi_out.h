// The MIDI-out back end, through which the MIDI interface plays the synthesizer.

#pragma once

#include "core/comm_device.h"

namespace mge {

void midicom_init_controller_map();
// Loads the tone bank for an output rate, unless it is loaded already.
void midicom_load_module(u32 rate);
void midicom_unload_module();

// Empty without a tone bank.
CommHandle midicom_create();

}  // namespace mge
