// The 8259A pair at ports 00h/02h (master) and 08h/0Ah (slave).
// Not emulated: level triggering, single mode and the rotation in automatic end of interrupt mode. The master
// is always in the special fully nested mode.

#include "devices/pic.h"

#include <bit>
#include <optional>

#include "core/board.h"
#include "core/cpu/cpu.h"
#include "core/iobus/iobus.h"
#include "core/scheduler/scheduler.h"
#include "devices/pit.h"
#include "video/gdc/gdc.h"

namespace mge {

PicState pic;

namespace {

constexpr Port kPortMaster = 0x00;
constexpr Port kPortSlaveBit = 0x08;
constexpr unsigned kIrqSlaveBit = 0x08;

constexpr u8 kLevelMask = 0x07;
constexpr u8 kVectorBaseMask = 0xF8;

// What a byte on the command port is. With neither bit it is an OCW2.
constexpr u8 kCommandIcw1 = 0x10;
constexpr u8 kCommandOcw3 = 0x08;

constexpr u8 kIcw1NeedsIcw4 = 0x01;

constexpr u8 kIcw4AutoEndOfInterrupt = 0x02;

constexpr u8 kOcw2Rotate = 0x80;
constexpr u8 kOcw2Specific = 0x40;
constexpr u8 kOcw2EndOfInterrupt = 0x20;

constexpr u8 kOcw3SetSpecialMask = 0x40;
constexpr u8 kOcw3SpecialMask = 0x20;
constexpr u8 kOcw3Poll = 0x04;  // stays in the register until the command port is read
constexpr u8 kOcw3SetRegister = 0x02;
constexpr u8 kOcw3ReadIsr = 0x01;

constexpr u8 kPollRequest = 0x80;  // in the answer to a poll, with the level in bits 0-2

// The values of PicUnit::icw_index.
enum IcwIndex : u8 { kOperating, kIcw2, kIcw3, kIcw4 };

constexpr PicUnit initialised_unit(u8 vector_base, u8 cascade, u8 icw4, u8 imr) {
    PicUnit unit{};
    unit.icw1 = kCommandIcw1 | kIcw1NeedsIcw4;
    unit.icw2 = vector_base;
    unit.icw3 = cascade;
    unit.icw4 = icw4;
    unit.imr = imr;
    return unit;
}

// The slave hangs on input 7. Only the keyboard and requests 9, 10, 11 and 15 are open.
constexpr PicState kPowerOnState{
    .master = initialised_unit(0x08, 0x80, 0x1D, 0x7D),
    .slave = initialised_unit(0x10, 0x07, 0x09, 0x71),
};

PicUnit& unit_of_irq(unsigned irq) {
    return (irq & kIrqSlaveBit) ? pic.slave : pic.master;
}

PicUnit& unit_at(Port port) {
    return (port & kPortSlaveBit) ? pic.slave : pic.master;
}

bool interrupts_enabled() {
    return (cpu.flags & kFlagInterrupt) != 0;
}

u8 unmasked_requests(const PicUnit& unit) {
    return unit.irr & ~unit.imr;
}

// The level of `levels`, which is not empty, that ranks highest.
unsigned most_urgent(const PicUnit& unit, u8 levels) {
    return (std::countr_zero(std::rotr(levels, unit.priority)) + unit.priority) & kLevelMask;
}

// A level in service competes with the requests, and so blocks the lower ones, unless the special mask
// mode is on.
unsigned winning_level(const PicUnit& unit, u8 requests) {
    return most_urgent(unit, (unit.ocw3 & kOcw3SpecialMask) ? requests : requests | unit.isr);
}

void acknowledge(PicUnit& unit, unsigned level) {
    unit.isr |= pic_bit(level);
    unit.irr &= ~pic_bit(level);
}

// The end of the acknowledge cycle. In the automatic end of interrupt mode the level leaves service at once.
void enter_interrupt(PicUnit& unit, unsigned level) {
    if (unit.icw4 & kIcw4AutoEndOfInterrupt) {
        unit.isr &= ~pic_bit(level);
    }
    cpu_enter_interrupt((unit.icw2 & kVectorBaseMask) | level);
}

unsigned cascade_level() {
    return pic.slave.icw3 & kLevelMask;
}

// The slave's request that it would hand on now: one that its own levels in service do not hold back.
std::optional<unsigned> slave_level() {
    const u8 requests = unmasked_requests(pic.slave);
    if (requests == 0) {
        return std::nullopt;
    }
    const unsigned level = winning_level(pic.slave, requests);
    if (pic.slave.isr & pic_bit(level)) {
        return std::nullopt;
    }
    return level;
}

// The master's input that the slave drives, when the slave has a request to pass on.
u8 slave_line() {
    return slave_level() ? pic_bit(cascade_level()) : 0;
}

void serve_slave() {
    const std::optional<unsigned> level = slave_level();
    if (!level) {
        return;
    }
    acknowledge(pic.master, cascade_level());
    acknowledge(pic.slave, *level);
    if (pic.master.icw4 & kIcw4AutoEndOfInterrupt) {
        pic.master.isr &= ~pic_bit(cascade_level());
    }
    enter_interrupt(pic.slave, *level);
}

void serve_master(unsigned level) {
    if (pic.master.isr & pic_bit(level)) {
        return;
    }
    acknowledge(pic.master, level);
    if (level == kIrqTimer) {
        sched_cancel(EventId::PicMask);
    }
    enter_interrupt(pic.master, level);
}

bool timer_is_masked() {
    return (pic.master.imr & pic_bit(kIrqTimer)) != 0;
}

// --- Ports

void write_icw1(PicUnit& unit, u8 value) {
    unit.icw1 = value;
    // Without a fourth word every mode that it chooses is off.
    if (!(value & kIcw1NeedsIcw4)) {
        unit.icw4 = 0;
    }
    unit.imr = 0;
    unit.irr = 0;
    unit.ocw3 = 0;
    unit.priority = 0;
    unit.icw_index = kIcw2;
}

void write_next_icw(PicUnit& unit, u8 value) {
    switch (unit.icw_index) {
        case kIcw2:
            unit.icw2 = value;
            unit.icw_index = kIcw3;
            break;
        case kIcw3:
            unit.icw3 = value;
            unit.icw_index = (unit.icw1 & kIcw1NeedsIcw4) ? kIcw4 : kOperating;
            break;
        default:
            unit.icw4 = value;
            unit.icw_index = kOperating;
            break;
    }
    sched_end_slice();
}

// The slave's output stands on the master's input without a bit in its request register.
u8 requests_at_inputs(const PicUnit& unit) {
    return &unit == &pic.master ? unit.irr | slave_line() : unit.irr;
}

void write_mask(PicUnit& unit, u8 value) {
    const bool frees_a_request = (requests_at_inputs(unit) & unit.imr & ~value) != 0;
    unit.imr = value;
    if (frees_a_request && interrupts_enabled()) {
        sched_end_slice();
    }
}

// In the special mask mode a masked level in service is passed over by the non-specific commands: the handler
// that masked it may have let a lower level in, and that one is the level that ends.
u8 levels_a_non_specific_command_sees(const PicUnit& unit) {
    return (unit.ocw3 & kOcw3SpecialMask) ? unit.isr & ~unit.imr : unit.isr;
}

void write_ocw2(PicUnit& unit, u8 value) {
    const bool specific = (value & kOcw2Specific) != 0;
    const u8 in_service = levels_a_non_specific_command_sees(unit);
    if (!specific && in_service == 0) {
        return;
    }
    const unsigned level = specific ? value & kLevelMask : most_urgent(unit, in_service);
    if (value & kOcw2Rotate) {
        unit.priority = (level + 1) & kLevelMask;
    }
    if (value & kOcw2EndOfInterrupt) {
        unit.isr &= ~pic_bit(level);
    }
    sched_end_slice();
}

void write_ocw3(PicUnit& unit, u8 value) {
    if (!(value & kOcw3SetRegister)) {
        value |= unit.ocw3 & kOcw3ReadIsr;
    }
    if (!(value & kOcw3SetSpecialMask)) {
        value = (value & ~kOcw3SpecialMask) | (unit.ocw3 & kOcw3SpecialMask);
    }
    // The levels in service stop holding back the requests below them.
    const bool frees_requests = (value & ~unit.ocw3 & kOcw3SpecialMask) != 0 && unit.isr != 0 &&
                                (requests_at_inputs(unit) & ~unit.imr) != 0;
    unit.ocw3 = value;
    if (frees_requests && interrupts_enabled()) {
        sched_end_slice();
    }
}

void pic_write_command(Port port, u8 value) {
    PicUnit& unit = unit_at(port);
    unit.icw_index = kOperating;
    if (value & kCommandIcw1) {
        write_icw1(unit, value);
    } else if (value & kCommandOcw3) {
        write_ocw3(unit, value);
    } else {
        write_ocw2(unit, value);
    }
}

void pic_write_data(Port port, u8 value) {
    PicUnit& unit = unit_at(port);
    if (unit.icw_index == kOperating) {
        write_mask(unit, value);
    } else {
        write_next_icw(unit, value);
    }
}

// The request that the unit would hand to the processor now, as its own input sees it. The slave's output is
// the master's input 7; in the special fully nested mode a slave input in service still lets the slave's
// more urgent requests through.
std::optional<unsigned> pollable_level(const PicUnit& unit) {
    u8 requests = unmasked_requests(unit);
    if (&unit == &pic.master && pollable_level(pic.slave)) {
        requests |= pic_bit(cascade_level()) & ~unit.imr;
    }
    if (requests == 0) {
        return std::nullopt;
    }
    const unsigned level = winning_level(unit, requests);
    const bool is_slave_input = &unit == &pic.master && (unit.icw3 & pic_bit(level)) != 0;
    // A level that wins only by being in service blocks the requests below it.
    if ((requests & pic_bit(level)) == 0) {
        return std::nullopt;
    }
    if ((unit.isr & pic_bit(level)) != 0 && !is_slave_input) {
        return std::nullopt;
    }
    return level;
}

// After a poll command the read is the acknowledge: the unit takes its request into service and names its
// level. The master acknowledges the slave's input only; the guest then polls the slave itself.
u8 answer_poll(PicUnit& unit) {
    unit.ocw3 &= ~kOcw3Poll;
    const std::optional<unsigned> level = pollable_level(unit);
    if (!level) {
        return 0;
    }
    acknowledge(unit, *level);
    if (&unit == &pic.master && *level == kIrqTimer) {
        sched_cancel(EventId::PicMask);
    }
    return kPollRequest | *level;
}

// The master's request register shows its input 7 raised while the slave's output stands on it.
u8 pic_read_status(Port port) {
    PicUnit& unit = unit_at(port);
    if (unit.ocw3 & kOcw3Poll) {
        return answer_poll(unit);
    }
    return (unit.ocw3 & kOcw3ReadIsr) ? unit.isr : requests_at_inputs(unit);
}

u8 pic_read_mask(Port port) {
    return unit_at(port).imr;
}

}  // namespace

bool is_loadable(const PicState& state) {
    const auto in_range = [](const PicUnit& unit) {
        return unit.priority <= kLevelMask && unit.icw_index <= kIcw4;
    };
    return in_range(state.master) && in_range(state.slave);
}

void pic_raise(unsigned irq) {
    // A vertical sync that finds its own handler still running is put off until the next one.
    if (irq == kIrqVsync && (pic.master.isr & pic_bit(kIrqVsync))) {
        gdc_defer_vsync_irq();
        return;
    }
    PicUnit& unit = unit_of_irq(irq);
    unit.irr |= pic_bit(irq);
    // A device that a port access sets off interrupts after that instruction, not when the slice ends.
    if ((unit.imr & pic_bit(irq)) == 0 && interrupts_enabled()) {
        sched_end_slice();
    }

    // The timer's output is a pulse, so a masked request does not wait for ever.
    if (irq == kIrqTimer && timer_is_masked() && pit.counters[kPitSystemTimer].is_periodic()) {
        sched_arm(EventId::PicMask, pit_system_timer_clocks() / 4, epic, From::Now);
    }
}

void pic_lower(unsigned irq) {
    unit_of_irq(irq).irr &= ~pic_bit(irq);
}

void pic_set_mask(unsigned irq, bool masked) {
    PicUnit& unit = unit_of_irq(irq);
    write_mask(unit, masked ? unit.imr | pic_bit(irq) : unit.imr & ~pic_bit(irq));
}

void epic(EventItem& item) {
    if (item.fired() && timer_is_masked()) {
        pic_lower(kIrqTimer);
    }
}

bool pic_request_pending() {
    return (unmasked_requests(pic.master) | unmasked_requests(pic.slave)) != 0;
}

void pic_service() {
    if (!interrupts_enabled()) {
        return;
    }
    const u8 requests = (pic.master.irr | slave_line()) & ~pic.master.imr;
    if (requests == 0) {
        return;
    }
    const unsigned level = winning_level(pic.master, requests);
    if (pic.master.icw3 & pic_bit(level)) {
        serve_slave();
    } else {
        serve_master(level);
    }
}

void pic_power_on() {
    pic = kPowerOnState;
}

void pic_attach_ports() {
    ioport_attach_writers_10bit(kPortMaster, kPortRowMask, std::array{pic_write_command, pic_write_data});
    ioport_attach_readers_10bit(kPortMaster, kPortRowMask, std::array{pic_read_status, pic_read_mask});
}

}  // namespace mge
