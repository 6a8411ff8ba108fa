// The reset and re-initialisation services: they bring the devices, memory, vectors and work area into
// the state in which a boot sector expects to find them.
#pragma once

namespace mge {

// Leaves the carry set for the normal start, clear to enter the initial test firmware.
void bios_reset_entry();
void bios_reinit();

void bios_init_ports();
void bios_clear_memory();
void bios_init_vectors();
void bios_init_work_area();
void bios_init_crt_mode();

}  // namespace mge
