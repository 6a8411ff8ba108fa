// The EPSON model's ROM control. Its firmware builds the second ROM bank in a shadow area and has port 0C07h
// put it in place; the banks are really copied here.
// Not emulated: the other functions of ports 0C00h-0C1Fh.

#include "devices/epson_rom_control.h"

#include <algorithm>

#include "core/cpu/cpu.h"
#include "core/iobus/iobus.h"
#include "core/memory/memory.h"
#include "core/settings/settings.h"
#include "devices/small_ports.h"

namespace mge {

EpsonRomCtl epson_rom_ctl;

namespace {

constexpr Port kPortBankEnable = 0x043F;
constexpr Port kPortResetStatus = 0x0C03;
constexpr Port kPortRomCopy = 0x0C07;
constexpr Port kPortReadsZero1 = 0x0C13;
constexpr Port kPortReadsZero2 = 0x0C14;

constexpr u8 kResetFromProtectedMode = 'P';
constexpr u8 kResetFromRealMode = 'R';

// EpsonRomCtl::control.
constexpr u8 kSwitchEnabled = 0x01;
constexpr u8 kSecondBankRequested = 0x02;

// The commands that port 043Dh takes beyond those of the other models, and those of port 043Fh.
constexpr u8 kRequestFirstBank = 0x00;
constexpr u8 kRequestSecondBank = 0x02;
constexpr u8 kDisableSwitch = 0x40;
constexpr u8 kEnableSwitch = 0x42;

// The commands of port 0C07h. The first two ignore bit 0.
constexpr u8 kCommitShadow = 0x2A;
constexpr u8 kRestoreSecondBank = 0x2C;
constexpr u8 kRestoreBoth = 0xA6;
constexpr u8 kRestoreTestFirmware = 0xE6;

// A ROM bank is the BASIC ROM, then the test firmware in the BIOS's place.
constexpr u32 kBasicRomSize = kBiosBank - kRomArea;
constexpr u32 kTestFirmwareSize = kRomAreaSize - kBasicRomSize;

void copy_area(u32 from, u32 to, u32 size) {
    std::ranges::copy(guest_area(from, size), guest_area(to, size).begin());
}

void restore_test_firmware(u32 bank) {
    copy_area(kTestFirmwareCopy, bank + kBasicRomSize, kTestFirmwareSize);
}

void restore_bank(u32 bank) {
    copy_area(kRomArea, bank, kBasicRomSize);
    restore_test_firmware(bank);
}

void write_rom_copy(Port, u8 command) {
    switch (command) {
        case kCommitShadow:
        case kCommitShadow + 1:
            copy_area(kRomShadow, kSecondRomBank, kRomAreaSize);
            break;
        case kRestoreSecondBank:
        case kRestoreSecondBank + 1:
            restore_bank(kSecondRomBank);
            break;
        case kRestoreBoth:
            restore_bank(kRomShadow);
            restore_bank(kSecondRomBank);
            break;
        case kRestoreTestFirmware:
            restore_test_firmware(kRomShadow);
            restore_test_firmware(kSecondRomBank);
            break;
        default:
            break;
    }
}

void write_firmware_bank(Port port, u8 command) {
    if (command != kRequestFirstBank && command != kRequestSecondBank) {
        necio_write_43d(port, command);
    } else if (epson_rom_ctl.control & kSwitchEnabled) {
        const bool second = command == kRequestSecondBank;
        epson_rom_ctl.control = kSwitchEnabled | (second ? kSecondBankRequested : 0);
        cpu.itf_bank = second ? 1 : 0;
    }
}

void write_bank_enable(Port, u8 command) {
    if (command == kDisableSwitch) {
        epson_rom_ctl.control &= ~kSwitchEnabled;
    } else if (command == kEnableSwitch) {
        epson_rom_ctl.control |= kSwitchEnabled;
    }
}

u8 read_reset_status(Port) {
    return epson_rom_ctl.reset_status;
}

u8 read_zero(Port) {
    return 0;
}

}  // namespace

void romctl_note_reset(bool from_protected_mode) {
    epson_rom_ctl.reset_status = from_protected_mode ? kResetFromProtectedMode : kResetFromRealMode;
}

void romctl_power_on() {
    epson_rom_ctl = {.reset_status = kResetFromRealMode, .control = 0};
}

void romctl_attach_ports() {
    if (!machine_settings.is_epson()) {
        return;
    }
    ioport_set_writer(kPortFirmwareBank, write_firmware_bank);
    ioport_set_writer(kPortBankEnable, write_bank_enable);
    ioport_set_writer(kPortRomCopy, write_rom_copy);
    ioport_set_reader(kPortResetStatus, read_reset_status);
    ioport_set_reader(kPortReadsZero1, read_zero);
    ioport_set_reader(kPortReadsZero2, read_zero);
}

}  // namespace mge
