// The ARTIC: a 24-bit counter that runs at 307.2 kHz whatever the processor's speed, and a port that
// wastes a little time. Its value is worked out from the processor's clock when it is read.

#include "devices/artic.h"

#include "core/board.h"
#include "core/cpu/cpu.h"
#include "core/iobus/iobus.h"
#include "core/settings/settings.h"

namespace mge {

ArticState artic;

namespace {

constexpr Port kPortLow = 0x5C;
constexpr Port kPortMid = 0x5D;
constexpr Port kPortUpperWord = 0x5E;
constexpr Port kPortHigh = 0x5F;
constexpr Port kPortUpperWordBit = 0x02;

constexpr s32 kWaitClocks = 20;

// A tick is 6.5 or 8 periods of the base clock, which is why time is counted in halves.
u32 half_clocks_per_tick() {
    return machine_settings.multiple * (machine_settings.is_8mhz_family() ? 13 : 16);
}

u32 uncounted_ticks() {
    const auto elapsed = static_cast<s32>(2 * cpu_now() - artic.base);
    return elapsed > 0 ? static_cast<u32>(elapsed) / half_clocks_per_tick() : 0;
}

u32 current_count() {
    return artic.count + uncounted_ticks();
}

u8 artic_read_low(Port) {
    return low_byte(current_count());
}

u8 artic_read_mid(Port) {
    return high_byte(current_count());
}

u8 artic_read_high(Port) {
    return low_byte(current_count() >> 16);
}

void artic_write_wait(Port, u8) {
    cpu.remaining_clocks -= kWaitClocks;
}

}  // namespace

u16 artic_read16(Port port) {
    return static_cast<u16>((port & kPortUpperWordBit) ? current_count() >> 8 : current_count());
}

void artic_update() {
    const u32 ticks = uncounted_ticks();
    artic.base += ticks * half_clocks_per_tick();
    artic.count += ticks;
}

void artic_power_on() {
    artic = {};
}

void artic_attach_ports() {
    ioport_set_reader(kPortLow, artic_read_low);
    ioport_set_reader(kPortMid, artic_read_mid);
    ioport_set_reader(kPortUpperWord, artic_read_mid);
    ioport_set_reader(kPortHigh, artic_read_high);
    ioport_set_writer(kPortHigh, artic_write_wait);
}

}  // namespace mge
