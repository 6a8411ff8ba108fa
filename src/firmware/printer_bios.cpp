// The printer BIOS, INT 1Ah.

#include <array>

#include "core/cpu/cpu.h"
#include "core/iobus/iobus.h"
#include "core/memory/memory.h"
#include "firmware/entry_points.h"
#include "firmware/ports.h"
#include "firmware/service.h"

namespace mge {

namespace {

constexpr u8 kStatusReady = 0x04;

// Only the low nibble of AH counts, but for the string function.
constexpr u8 kFunctionInit = 0x00;
constexpr u8 kFunctionCharacter = 0x01;
constexpr u8 kFunctionStatus = 0x02;
constexpr u8 kFunctionString = 0x30;

constexpr u8 kResultReady = 0x01;
constexpr u8 kResultTimeOut = 0x02;

// The printer's 8255 is set up with its strobe held inactive through the system port.
constexpr auto kSetUp = std::to_array<PortWrite>({
    {port::kSystemControl, 0x0D},
    {port::kPrinterControl, 0x82},
    {port::kPrinterControl, 0x0F},
    {port::kSystemControl, 0x0C},
});

bool printer_ready() {
    return (ioport_read8(port::kPrinterStatus) & kStatusReady) != 0;
}

// BX and CX are left on the first byte that was not printed.
void print_string() {
    if (cpu.cx() == 0) {
        cpu.ah() = kResultTimeOut;
        return;
    }
    for (; cpu.cx() != 0; ++cpu.bx(), --cpu.cx()) {
        bios_printer_out(mem_read8_seg(cpu.es(), cpu.bx()));
        if (cpu.ah() == kResultTimeOut) {
            return;
        }
    }
    cpu.ah() = 0;
}

}  // namespace

void bios_printer_out(u8 character) {
    if (!printer_ready()) {
        cpu.ah() = kResultTimeOut;
        return;
    }
    ioport_write8(port::kPrinterData, character);
    cpu.ah() = kResultReady;
}

void bios_int1a() {
    if (cpu.ah() == kFunctionString) {
        print_string();
        return;
    }
    switch (cpu.ah() & 0x0F) {
        case kFunctionInit:
            bios_write_ports(kSetUp);
            [[fallthrough]];
        case kFunctionStatus:
            cpu.ah() = printer_ready() ? kResultReady : 0;
            break;
        case kFunctionCharacter:
            bios_printer_out(cpu.al());
            break;
        default:
            cpu.ah() = 0;
            break;
    }
}

}  // namespace mge
