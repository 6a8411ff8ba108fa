// The system board's small ports: the 8255 of the beeper gate, DIP switches and software switches, the
// ARTIC counter at 5Ch-5Fh, and the emulator's own control port at 7EFh.

#include <string>

#include "device_test.h"
#include "devices/artic.h"
#include "frontend/host/shell.h"
#include "sound/generators/beeper.h"

namespace mge::test {
namespace {

using SystemPorts = PoweredDeviceTest;

TEST_F(SystemPorts, PortCGatesTheBeeperAndPortBShowsTheLines) {
    EXPECT_EQ(in(0x35), 0xF9);
    EXPECT_EQ(beep_state.port_gate, 0);
    // 06h clears bit 3 of port C and 0Eh clears bit 7, so F9h becomes F1h and then 71h; 8Fh and
    // 17h leave that value alone. The gate is 1 while bit 3 is clear.
    out(0x37, {0x06, 0x0E, 0x8F, 0x17});
    EXPECT_EQ(in(0x3D), 0x71);
    EXPECT_EQ(beep_state.port_gate, 1);
    out(0x35, 0x08);
    EXPECT_EQ(beep_state.port_gate, 0);

    EXPECT_EQ(in(0x33), 0xF8);
    // Port 33h follows the configuration without a reset: setting this bit clears bit 3 of the
    // value read.
    machine_config.dip[0] |= 0x01;
    EXPECT_EQ(in(0x33), 0xF0);
    EXPECT_EQ((Bytes{in(0x51), in(0x55), in(0x0C55), in(0x55), in(0x59)}), (Bytes{0, 0, 0xFF, 0, 0xFF}));
}

TEST_F(SystemPorts, SoftwareSwitchesChangeTheConfiguration) {
    const struct {
        Port port;
        u8 value;
        std::array<u8, 3> dip;
        u8 volume;
    } cases[] = {
        {0x841E, 0xFD, {0xFC, 0x00, 0x00}, 0}, {0x851E, 0x13, {0x00, 0x03, 0x00}, 0},
        {0x861E, 0xC1, {0x00, 0x00, 0x41}, 0}, {0x871E, 0xA8, {0x00, 0x10, 0x00}, 2},
        {0x871E, 0x04, {0x00, 0x00, 0x00}, 1}, {0x8E1E, 0x10, {0x00, 0x00, 0x80}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        machine_config.dip = {};
        machine_config.beep_volume = 0;
        config_changes = 0;
        // Writing back the value just read counts as no change. The accepted values have an odd
        // number of one bits: 13h has three, and flipping bit 6 makes it four.
        out(c.port, in(c.port));
        out(c.port, c.value ^ 0x40);  // wrong parity
        EXPECT_EQ(config_changes, 0);

        out(c.port, c.value);
        EXPECT_EQ(config_changes, kMachineConfigChanged);
        EXPECT_EQ(machine_config.dip, c.dip);
        EXPECT_EQ(machine_config.beep_volume, c.volume);
        EXPECT_EQ(in(c.port), c.value);
        EXPECT_EQ(in(0x31), c.dip[1]);
    }
    EXPECT_EQ(in(0x831E), 0xFF);
    // Switch 1's bit 1 is not at its port: a guest's write there leaves it.
    machine_config.dip = {};
    // 07h has three one bits, so its parity is right and bit 2 does arrive.
    out(0x841E, 0x07);
    EXPECT_EQ(machine_config.dip[0], 0x04);
}

using Artic = DeviceTest;

TEST_F(Artic, Counts307200InEverySecondAlsoWhenTheClockWraps) {
    for (const u32 base_clock : {kBaseClock2MHz, kBaseClock2_5MHz}) {
        machine_config.base_clock = base_clock;
        machine_config.multiple = 31;
        power_on();
        for (u32 seconds = 1; seconds <= 80; ++seconds) {
            // Updating at an uneven point in each second would let a lost fraction of a tick add
            // up over the 80 seconds.
            pass_clocks(1001);
            artic_update();
            pass_clocks(machine_settings.real_clock - 1001);
            // The count has 24 bits and wraps during second 55, where 16,896,000 leaves 118,784.
            const u32 count = seconds * 307'200 % 0x1000000;
            // The byte at 5Ch holds bits 0-7 and the word at 5Eh bits 8-23; the next check splits
            // the count at bit 16 instead.
            ASSERT_EQ(in(0x5C) | ioport_read16(0x5E) << 8, count);
            ASSERT_EQ(ioport_read16(0x5C) | in(0x5F) << 16, count);
            // A word at an odd port is the counter's too, not this byte and the next port's.
            ASSERT_EQ(ioport_read16(0x5D), count & 0xFFFF);
            ASSERT_EQ(ioport_read16(0x5F), count >> 8);
        }
        // The write itself moves the clock on by 20, whatever the base clock.
        const u32 before = cpu_now();
        out(0x5F, 0);
        EXPECT_EQ(cpu_now() - before, 20);
        rig.power_off();
    }
}

class ControlPort : public PoweredDeviceTest {
protected:
    static std::string ask(std::string_view command) {
        // No byte ends a command, so what one call sends can be completed by the next. The reply
        // is read up to its NUL.
        for (const char c : command) {
            out(0x07EF, c);
        }
        std::string reply;
        while (const u8 c = in(0x07EF)) {
            reply += static_cast<char>(c);
        }
        return reply;
    }
};

TEST_F(ControlPort, AnswersTheCommandThatTheLastBytesSpell) {
    // The order matters: "cp" gets no answer, then "u..." completes "cpu", and the dots after it
    // do not drop the reply.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},           {"MGE", "MGE"},    {"xver", "C"}, {"cpu", "80286"},  {"CPU", ""},
        {"clock", "10MHz"}, {"multiple", "4"}, {"cp", ""},    {"u...", "80286"}, {"clockcredit", ""},
    };
    for (const auto& [command, reply] : cases) {
        EXPECT_EQ(ask(command), reply) << command;
    }
    machine_config.dip[2] |= kDip3V30;
    machine_config.multiple = 5;
    // The reset takes effect only once a frame runs, so the old processor still answers just after
    // it.
    ask("xxhardwarereset");
    EXPECT_EQ(ask("cpu"), "80286");
    rig.run_frames(1);
    EXPECT_EQ(ask("cpu"), "V30");
    EXPECT_EQ(ask("clock"), "12MHz");
}

TEST_F(ControlPort, PoweroffEndsTheProgram) {
    EXPECT_TRUE(app_wait_ms(1));
    ask("poweroff");
    EXPECT_FALSE(app_wait_ms(1));
}

}  // namespace
}  // namespace mge::test
