// The door from the processor into the BIOS: finds the cell whose NOP was executed, charges what the real
// ROM's code would take, and runs the service.

#include <algorithm>
#include <array>

#include "core/board.h"
#include "core/cpu/cpu.h"
#include "core/memory/memory.h"
#include "core/scheduler/scheduler.h"
#include "firmware/bootstrap.h"
#include "firmware/entry_points.h"
#include "firmware/floppy_bios.h"
#include "firmware/keyboard_bios.h"
#include "firmware/lio/lio.h"
#include "firmware/power_on.h"
#include "firmware/rom_layout.h"
#include "firmware/service.h"
#include "firmware/work_area.h"

namespace mge {

namespace {

constexpr s32 kLioClocks = 500;

// The disk services wait for the controller's interrupt. The real ROM runs them with interrupts on from its
// first instructions, so a request that waited while the caller had them off comes in before the service
// returns, even from one that does not wait; a request is taken only where a slice ends.
template <void (*Service)()>
void with_interrupts() {
    cpu.flags |= kFlagInterrupt;
    Service();
    if ((cpu.flags & kFlagInterrupt) != 0 && pic_request_pending()) {
        sched_end_slice();
    }
}

// The guest goes on in the boot sector instead of at the cell's RETF, which the sector can still reach.
// The boot device comes in AL as well as in the work area: boot code that takes its disk from AL would
// otherwise name a device that is none.
void load_and_start_boot_sector() {
    if (const u16 segment = bios_bootstrap(); segment != 0) {
        cpu.flags |= kFlagInterrupt;
        cpu.al() = mem_read8(work::kBootDevice);
        cpu.cs() = segment;
        cpu.ip = 0;
    }
}

void load_boot_sector() {
    bios_bootstrap();
}

struct Cell {
    u32 offset;  // in the BIOS segment
    s32 clocks;
    void (*service)();
};

constexpr auto kCells = std::to_array<Cell>({
    {rom::kCellReset, 0, bios_reset_entry},
    {rom::kCellReinit, 0, bios_reinit},
    {rom::kCellKeyboard, 500, bios_int09_keyboard},
    {rom::kCellSerialReceive, 500, bios_rs232c_receive},
    {rom::kCellFloppy640K, 500, bios_fdc_interrupt_640k},
    {rom::kCellFloppy1M, 500, bios_fdc_interrupt_1m},
    {rom::kCellInt18, 200, bios_int18},
    {rom::kCellInt19, 200, bios_int19},
    {rom::kCellInt19Status, 200, bios_int19_status},
    {rom::kCellInt1a, 200, bios_int1a},
    {rom::kCellInt1b, 200, with_interrupts<bios_int1b>},
    {rom::kCellInt1c, 200, bios_int1c},
    {rom::kCellInt1f, 200, bios_int1f},
    {rom::kCellFloppyWait, 0, with_interrupts<bios_fdc_wait>},
    {rom::kCellBootstrap, 2000, load_and_start_boot_sector},
    {rom::kCellBootLoad, 2000, load_boot_sector},
});

void trap_lio(u32 address) {
    const u32 offset = address - rom::kLioCells;
    if (offset < rom::kLioCellCount * rom::kLioCellSize && offset % rom::kLioCellSize == 0) {
        cpu.remaining_clocks -= kLioClocks;
        lio_dispatch(offset / rom::kLioCellSize);
    } else if (address == rom::kLioWaitCell && sched_is_armed(EventId::GdcBusy)) {
        bios_wait();
    }
}

}  // namespace

void bios_trap(u32 address) {
    if (cpu.itf_bank != 0) {
        return;  // the NOP is the test firmware's own
    }
    const auto* cell = std::ranges::find(kCells, address - rom::kBiosBase, &Cell::offset);
    if (cell == kCells.end()) {
        trap_lio(address);
        return;
    }
    cpu.remaining_clocks -= cell->clocks;
    cell->service();
}

}  // namespace mge
