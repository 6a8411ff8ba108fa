// The printer port. Its status byte also tells what kind of machine this is.
// Not emulated: the strobe (every byte written is output), and a printer that is busy.

#include "devices/printer.h"

#include <array>

#include "core/cpu/cpu.h"
#include "core/host.h"
#include "core/iobus/iobus.h"
#include "core/settings/settings.h"

namespace mge {

CommHandle printer_device;

namespace {

constexpr Port kPortData = 0x40;

constexpr u8 kStatusMachineType = 0x80;
constexpr u8 kStatus8MHzFamily = 0x20;
constexpr u8 kStatusNoPlasmaDisplay = 0x10;
constexpr u8 kStatusBasicGraphics = 0x08;
constexpr u8 kStatusNotBusy = 0x04;
constexpr u8 kStatusV30 = 0x02;

// The EPSON model answers from a DIP switch 3 bit; the others answer from bit 0 of cpu.v30_flag.
bool reports_v30() {
    return machine_settings.is_epson() ? (machine_config.dip[2] & kDip3V30) != 0 : (cpu.v30_flag & 1) != 0;
}

void printer_write_data(Port, u8 value) {
    // The first byte after a reset creates the back end. A status read neither needs nor creates
    // it.
    if (!printer_device) {
        printer_device = cdev_create(CommPortId::Printer);
    }
    printer_device->write(value);
}

u8 printer_read_status(Port) {
    const u8 dip1 = machine_config.dip[0];
    // These two bits are set in every answer, so a guest that polls for "not busy" goes on at
    // once, even before a back end exists. With the 8 MHz family, both DIP bits clear and no V30,
    // the byte is 84h | 20h = A4h.
    u8 status = kStatusMachineType | kStatusNotBusy;
    status |= machine_settings.is_8mhz_family() ? kStatus8MHzFamily : 0;
    status |= (dip1 & kDip1NoPlasma) ? kStatusNoPlasmaDisplay : 0;
    status |= (dip1 & kDip1BasicGraphics) ? kStatusBasicGraphics : 0;
    status |= reports_v30() ? kStatusV30 : 0;
    return status;
}

// The place in the table selects the port, in steps of two from 40h: index 0 is data at 40h, index
// 1 status at 42h.
constexpr std::array<IoWriteHandler, 4> kWriters{printer_write_data, nullptr, nullptr, nullptr};
constexpr std::array<IoReadHandler, 4> kReaders{nullptr, printer_read_status, nullptr, nullptr};

}  // namespace

void printer_power_on() {
    cdev_release(printer_device);
}

void printer_attach_ports() {
    ioport_attach_writers_10bit(kPortData, kPortRowMask, kWriters);
    ioport_attach_readers_10bit(kPortData, kPortRowMask, kReaders);
}

}  // namespace mge
