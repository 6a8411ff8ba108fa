// The expanded-memory ports 08E1h-08E9h, which show extended memory in four windows at C0000h-CFFFFh.

#pragma once

#include <array>

#include "base/types.h"
#include "core/memory/memory.h"

namespace mge {

struct MemWindowRegs {
    u8 capacity_mb;
    u8 bank;  // the megabyte that the next window write selects from; 0 restores the window
    std::array<u8, 2> reserved;
    std::array<u32, kMemoryWindowCount> window_addr;  // physical addresses
};
static_assert(sizeof(MemWindowRegs) == 20, "saved as it stands in the state file");

extern MemWindowRegs mem_window_regs;

bool is_loadable(const MemWindowRegs& regs);

void ems_power_on();
void ems_attach_ports();

}  // namespace mge
