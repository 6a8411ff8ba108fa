// Guest programs that are a list of port accesses, as the drivers of sound boards mostly are.
//
//     PortScript().fm_tone(kOpn, 0).run(rig);
//     EXPECT_EQ(PortScript().read_reg(kOpn, 0xFF).run(rig), Bytes{1});

#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "core/iobus/iobus.h"
#include "support/files.h"

namespace mge::test {

class Rig;

// The address port of an OPN chip with the default jumpers. Its bank 1 is four ports further.
constexpr Port kOpn = 0x188;
constexpr Port kOpnBank1 = kOpn + 4;

// The MIDI interface with the default jumpers. The second port is also its status.
constexpr Port kMpuData = 0xE0D0;
constexpr Port kMpuCommand = kMpuData + 2;

// What fm_tone and psg_tone sound.
constexpr double kFmToneHz = 440.4;
constexpr double kPsgToneHz = 440.1;

class PortScript {
public:
    using Registers = std::initializer_list<std::pair<int, int>>;

    PortScript() : reads_(0) {}

    PortScript& out(Port port, u8 value);
    PortScript& out(Port port, const Bytes& values);
    PortScript& in(Port port);

    // Of a chip whose data port is two behind its address port.
    PortScript& regs(Port address_port, Registers registers);
    PortScript& read_reg(Port address_port, u8 reg);

    // Turns the OPNA extension of a PC-9801-86 or -118 on.
    PortScript& extend() { return out(0xA460, 1); }
    // A full-level sine wave from the first operator of channel 0-5 of the OPN chip at `base`.
    PortScript& fm_tone(Port base, int channel);
    // A full-level square wave from channel 0-2 of a PSG, whose other channels are turned off.
    PortScript& psg_tone(Port address_port, int channel);

    // tests/guest/port_script.asm with this script, and the one that answers each interrupt.
    [[nodiscard]] Bytes program(const PortScript& on_interrupt = {}) const;
    // Runs it to its end, where it idles. Returns what this script read.
    Bytes run(Rig& rig, const PortScript& on_interrupt = {}) const;

private:
    Bytes steps_;
    std::size_t reads_;
};

struct LoggedInterrupt {
    int irq;
    double seconds;  // since the one before, or since the end of the script; at most 0.2
};

// The first interrupts that the running script has taken.
std::vector<LoggedInterrupt> logged_interrupts(const Rig& rig);

}  // namespace mge::test
