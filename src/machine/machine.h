// The machine as a whole: its creation, its reset, one frame, its end.

#pragma once

#include "core/scheduler/scheduler.h"

namespace mge {

// Once, after the configuration was read.
void machine_create();
// Power on, with the configuration as it now stands.
void machine_reset();
// Runs from the end of one vertical blanking to the end of the next.
void machine_run_frame(bool draw);
void machine_destroy();

// Copies the memory switches, which the guest may have changed, back into the configuration.
void machine_save_memswitch();

// The steps that a reset shares with the load of a state file, each on the current MachineSettings.
void machine_reset_processor();
void machine_reset_sound();
void machine_reset_devices();
void machine_bind_devices();

// The two events of a frame.
void machine_vsync_start(EventItem& item);
void machine_vsync_end(EventItem& item);

}  // namespace mge
