// A machine without a MIDI interface.

#include "sound/boards/mpu98.h"
#include "synth/midi_out.h"

namespace mge {

void mpu_init() {}
void mpu_close() {}
void mpu_reset() {}
void mpu_bind() {}
void mpu_poll_input() {}
void mpu_reset_device() {}
void midicom_init_controller_map() {}
void midicom_load_module(u32 /*rate*/) {}
void midicom_unload_module() {}
CommHandle midicom_create() {
    return nullptr;
}

}  // namespace mge
