// The NMI gate at ports 50h and 52h, the NEC I/O ports 439h and 43Dh, and the read-only ports 51h and 55h.
// Not emulated: any source of a non-maskable interrupt, and the effects of port 439h.

#include "devices/small_ports.h"

#include <array>

#include "core/cpu/cpu.h"
#include "core/iobus/iobus.h"
#include "core/settings/settings.h"

namespace mge {

u32 nmi_gate;
u8 necio_byte;

namespace {

constexpr Port kPortNmiDisable = 0x50;
constexpr Port kPortNecLatch = 0x0439;
constexpr Port kPort51 = 0x51;
constexpr Port kPort51To57Mask = 0xF9;

// Commands of port 43Dh.
constexpr u8 kSelectTestFirmware = 0x10;
constexpr u8 kSelectBios = 0x12;

u8 port55_byte;

void nmi_disable(Port, u8) {
    nmi_gate = 0;
}

void nmi_enable(Port, u8) {
    nmi_gate = 1;
}

void necio_write_439(Port, u8 value) {
    necio_byte = value;
}

u8 port51_read_zero(Port) {
    return 0;
}

// A guest that waits for a status line here, whichever way, does not wait long.
u8 port51_read_toggle(Port) {
    port55_byte = ~port55_byte;
    return port55_byte;
}

}  // namespace

void nmi_power_on() {
    nmi_gate = 0;
}

void nmi_attach_ports() {
    ioport_attach_writers_10bit(kPortNmiDisable, kPortRowMask, std::array{nmi_disable, nmi_enable});
}

void necio_write_43d(Port, u8 value) {
    if (value == kSelectTestFirmware) {
        cpu.itf_bank = 1;
    } else if (value == kSelectBios) {
        cpu.itf_bank = 0;
    }
}

void necio_power_on() {
    necio_byte = 0xFF;
}

void necio_attach_ports() {
    ioport_set_writer(kPortNecLatch, necio_write_439);
    if (!machine_settings.is_epson()) {
        ioport_set_writer(kPortFirmwareBank, necio_write_43d);
    }
}

void port51_power_on() {
    port55_byte = 0xFF;
}

void port51_attach_ports() {
    constexpr std::array<IoReadHandler, 4> readers{port51_read_zero, nullptr, port51_read_toggle, nullptr};
    ioport_attach_readers_all(kPort51, kPort51To57Mask, readers);
}

}  // namespace mge
