// The calendar and interval timer BIOS, INT 1Ch. The handler that counts the interval down is x86 code, in
// rom/bios_stub.asm.

#include "core/cpu/cpu.h"
#include "core/iobus/iobus.h"
#include "core/memory/memory.h"
#include "core/settings/settings.h"
#include "devices/calendar.h"
#include "devices/pic.h"
#include "devices/pit.h"
#include "devices/upd4990.h"
#include "firmware/entry_points.h"
#include "firmware/ports.h"
#include "firmware/service.h"
#include "firmware/work_area.h"

namespace mge {

namespace {

enum class Function : u8 { GetTime, SetTime, StartInterval, ContinueInterval };

constexpr u32 kIntervalVector = 0x07;

// The calendar chip has no year; the real machine keeps it in memory switch 8. The chip's "time set", which
// the BIOS gives, starts the new time's second afresh.
void set_time(const BcdTime& time) {
    upd4990_bios_access();
    bios_set_memory_switch(8, time[0]);
    calendar_set_bcd(time);
    calendar_clock.tick_units = 0;
}

void start_ticking_every_10_ms() {
    const auto count = static_cast<u16>(machine_settings.base_clock / 100);
    ioport_write8(port::kSystemCounter, low_byte(count));
    ioport_write8(port::kSystemCounter, high_byte(count));
    pic_set_mask(kIrqTimer, false);
}

}  // namespace

void bios_int1c() {
    const FarPointer argument{cpu.es(), cpu.bx()};
    switch (static_cast<Function>(cpu.ah())) {
        case Function::GetTime:
            upd4990_bios_access();
            bios_store(argument, calendar_get_bcd());
            break;
        case Function::SetTime:
            set_time(bios_load<BcdTime>(argument));
            break;
        case Function::StartInterval:
            bios_write_pointer(vector_address(kIntervalVector), argument);
            mem_write16(work::kTimerCount, cpu.cx());
            ioport_write8(port::kTimerControl, port::timer_control(kPitSystemTimer, port::kTimerSquareWave));
            start_ticking_every_10_ms();
            break;
        case Function::ContinueInterval:
            // Called from the routine, which the last interval has left with a count of 0.
            mem_write16(work::kTimerCount, cpu.cx());
            start_ticking_every_10_ms();
            break;
        default:
            break;
    }
}

}  // namespace mge
