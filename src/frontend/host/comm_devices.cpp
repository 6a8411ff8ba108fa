// Which back end a port gets: the MIDI interface the built-in synthesizer, the printer port the DAC if the
// user wants it. No port reaches the host's own hardware.

#include "frontend/host/comm_devices.h"

#include <utility>

#include "core/host.h"
#include "core/settings/config.h"
#include "sound/generators/printer_dac.h"
#include "synth/midi_out.h"

namespace mge {

void cdev_init() {
    midicom_init_controller_map();
}

CommHandle cdev_create(CommPortId port) {
    CommHandle device;
    if (port == CommPortId::Midi) {
        device = midicom_create();
    } else if (port == CommPortId::Printer && host_config.printer_sound) {
        device = pdac_create();
    }
    return device ? std::move(device) : cdev_null_device();
}

}  // namespace mge
