// A machine without a MIDI interface.

#include "synth/midi_out.h"

namespace mge {

void midicom_init_controller_map() {}
void midicom_load_module(u32 /*rate*/) {}
void midicom_unload_module() {}
CommHandle midicom_create() {
    return nullptr;
}

}  // namespace mge
