// Expanded memory. A guest chooses a megabyte of extended memory at port 08E9h, then at a window's own port
// the 16 KB of it that the window shows.

#include "devices/memory_windows.h"

#include <algorithm>

#include "core/iobus/iobus.h"
#include "core/memory/memory.h"
#include "core/settings/settings.h"

namespace mge {

MemWindowRegs mem_window_regs;

namespace {

constexpr Port kPortFirstWindow = 0x08E1;
constexpr Port kPortBank = 0x08E9;

constexpr u8 kBankMask = 0x0F;

// A window's byte is bits 12-19 of an address, of which the window's size hides two.
constexpr u8 kPageMask = 0xFC;
constexpr unsigned kPageShift = 12;

bool bank_has_memory() {
    return mem_window_regs.bank != 0 && mem_window_regs.bank <= mem_window_regs.capacity_mb;
}

void show(u32 window, u32 address) {
    mem_window_regs.window_addr[window] = address;
    mem_map_window(window, address);
}

// Ports 08E1h, 08E3h, 08E5h and 08E7h are windows 0 to 3.
void write_window(Port port, u8 value) {
    const u32 window = (port >> 1) % kMemoryWindowCount;
    if (mem_window_regs.bank == 0) {
        show(window, window_address(window));
    } else if (bank_has_memory()) {
        show(window, mem_window_regs.bank * kMegabyte + ((value & kPageMask) << kPageShift));
    }
}

void write_bank(Port, u8 value) {
    mem_window_regs.bank = value & kBankMask;
}

u8 read_bank_presence(Port) {
    return bank_has_memory() ? 0 : kOpenBus;
}

}  // namespace

// The expanded memory is the machine's extended memory, which the settings sized before this record loads.
bool is_loadable(const MemWindowRegs& regs) {
    const u32 memory_end = kMegabyte + u32{regs.capacity_mb} * kMegabyte;
    const auto is_a_page = [memory_end](u32 address) {
        return address % kMemoryWindowSize == 0 && address < memory_end;
    };
    return regs.capacity_mb <= machine_settings.ext_mb && std::ranges::all_of(regs.window_addr, is_a_page);
}

void ems_power_on() {
    mem_window_regs = {};
    mem_window_regs.capacity_mb = machine_settings.ext_mb;
    for (u32 window = 0; window < kMemoryWindowCount; ++window) {
        mem_window_regs.window_addr[window] = window_address(window);
    }
}

void ems_attach_ports() {
    for (u32 window = 0; window < kMemoryWindowCount; ++window) {
        mem_map_window(window, mem_window_regs.window_addr[window]);
    }
    if (mem_window_regs.capacity_mb == 0) {
        return;
    }
    for (u32 window = 0; window < kMemoryWindowCount; ++window) {
        ioport_set_writer(kPortFirstWindow + 2 * window, write_window);
    }
    ioport_set_writer(kPortBank, write_bank);
    ioport_set_reader(kPortBank, read_bank_presence);
}

}  // namespace mge
