// The disk BIOS entry, INT 1Bh, with its floppy functions and the floppy interrupt services.

#pragma once

#include "base/types.h"
#include "storage/fdc.h"

namespace mge {

// What a floppy's device address selects.
struct FloppyAccess {
    u8 device;  // the address of unit 0
    u8 mode;    // for the controller's mode register
    bool is_144;
    bool double_step;
};

// The drive's bits of a device address, beside those that say which kind of disk it holds.
constexpr u8 kFloppyDeviceUnit = 0x03;

constexpr u8 kFloppyMode1M = kFdcMode1M | kFdcModeHighDensity;
constexpr u8 kFloppyMode640K = 0;

constexpr FloppyAccess kAccess1M{0x90, kFloppyMode1M, false, false};
constexpr FloppyAccess kAccess144{0x30, kFloppyMode1M, true, false};
constexpr FloppyAccess kAccess640K{0x70, kFloppyMode640K, false, false};

void bios_int1b();

// Refuses the interface that the controller is not switched to, and 1.44 MB where that is not fitted.
bool bios_fdd_select(unsigned unit, const FloppyAccess& access);
bool bios_fdd_seek(u8 cylinder, bool double_step);

// The controller's interrupt, by interface: both move its results into the work area.
void bios_fdc_interrupt_640k();
void bios_fdc_interrupt_1m();

// Has INT 1Bh leave through the cell of bios_fdc_wait, which holds the guest until the drive has come to
// rest and the interrupt of the caller's unit has been served.
void bios_fdc_await_interrupt();
void bios_fdc_wait();

}  // namespace mge
