/*
 * Collects port accesses as four-byte steps, appends them to a guest program and runs that on a
 * Rig. The chip helpers all come down to out and in, which add the steps in call order. The guest
 * leaves its results in memory, where run fetches the bytes read and logged_interrupts, called
 * after a run, the interrupt times.
 */
#include "support/port_script.h"

#include "support/rig.h"

namespace mge::test {

namespace {

// What tests/guest/port_script.asm assumes.
constexpr u8 kStepOut = 1;
constexpr u8 kStepIn = 2;
constexpr std::size_t kStepSize = 4;
// Offsets into the guest's results. Between kLog and kBytesRead there is room for 63 log entries
// of four bytes.
constexpr u16 kStartTime = 0;
constexpr u16 kLogCount = 2;
constexpr u16 kLog = 4;
constexpr u16 kBytesRead = 256;
constexpr double kTimeStampHz = 307200;

}  // namespace

PortScript& PortScript::out(Port port, u8 value) {
    steps_.insert(steps_.end(), {kStepOut, value, low_byte(port), high_byte(port)});
    return *this;
}

PortScript& PortScript::out(Port port, const Bytes& values) {
    for (const u8 value : values) {
        out(port, value);
    }
    return *this;
}

PortScript& PortScript::in(Port port) {
    steps_.insert(steps_.end(), {kStepIn, 0, low_byte(port), high_byte(port)});
    // Tells run how many result bytes belong to this script.
    ++reads_;
    return *this;
}

PortScript& PortScript::regs(Port address_port, Registers registers) {
    for (const auto& [reg, value] : registers) {
        out(address_port, reg).out(address_port + 2, value);
    }
    return *this;
}

PortScript& PortScript::read_reg(Port address_port, u8 reg) {
    return out(address_port, reg).in(address_port + 2);
}

PortScript& PortScript::fm_tone(Port base, int channel) {
    const int c = channel % 3;
    const int bank = channel / 3;
    // Channel 4 gives c = 1 in bank 1, four ports up. 0xA4 goes before 0xA0 because the chip takes
    // the high bits of the pitch only with the low byte; together they hold block 4, F-number
    // 0x40E.
    regs(base + 4 * bank, {{0xB0 + c, 0x07},
                           {0x30 + c, 0x01},
                           {0x40 + c, 0x00},
                           {0x50 + c, 0x1F},
                           {0x60 + c, 0x00},
                           {0x70 + c, 0x00},
                           {0x80 + c, 0x0F},
                           {0xA4 + c, 0x24},
                           {0xA0 + c, 0x0E}});
    // Key-on comes last, and through the base port for either bank.
    return regs(base, {{0x28, 0x10 + 4 * bank + c}});
}

PortScript& PortScript::psg_tone(Port address_port, int channel) {
    constexpr u16 kPeriod = 284;
    // A clear mixer bit turns a tone on, so channel 1 writes 0xBD and silences a tone started
    // earlier on another channel.
    return regs(address_port, {{2 * channel, low_byte(kPeriod)},
                               {2 * channel + 1, high_byte(kPeriod)},
                               {8 + channel, 15},
                               {7, 0xBF & ~(1 << channel)}});
}

Bytes PortScript::program(const PortScript& on_interrupt) const {
    Bytes code = guest_program("port_script");
    for (const Bytes* steps : {&steps_, &on_interrupt.steps_}) {
        code.insert(code.end(), steps->begin(), steps->end());
        // Four zero bytes close each list, even an empty one.
        code.resize(code.size() + kStepSize);
    }
    return code;
}

Bytes PortScript::run(Rig& rig, const PortScript& on_interrupt) const {
    rig.start_code(program(on_interrupt));
    return rig.run_until_done() ? rig.results(kBytesRead, reads_) : Bytes{};
}

std::vector<LoggedInterrupt> logged_interrupts(const Rig& rig) {
    std::vector<LoggedInterrupt> log;
    u16 before = rig.result16(kStartTime);
    for (u16 i = 0; i < rig.result16(kLogCount); ++i) {
        const u16 time = rig.result16(kLog + 4 * i + 2);
        // The 16-bit difference survives a wrap of the counter: from 65000 to 500 is 1036 ticks,
        // about 3.4 ms.
        log.push_back({rig.result16(kLog + 4 * i), static_cast<u16>(time - before) / kTimeStampHz});
        before = time;
    }
    return log;
}

}  // namespace mge::test
