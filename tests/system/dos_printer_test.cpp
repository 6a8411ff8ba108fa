// The printer port under a real DOS: what DOS and the BIOS print, and what they say when the printer is
// busy; and the port as a DAC, played from the timer.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/comm_device.h"
#include "core/iobus/iobus.h"
#include "core/settings/config.h"
#include "devices/printer.h"
#include "platform/memory/audio.h"
#include "sound/stream/sound_stream.h"
#include "support/audio.h"
#include "support/dos_console.h"
#include "support/rig.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

class DosPrinter : public DosTest {};

// Stands on the printer port in place of a printer, and keeps what it was given.
struct Paper : CommDevice {
    Paper() : CommDevice(CommKind::Null) {}
    u32 write(u8 byte) override {
        printed.push_back(static_cast<char>(byte));
        return 1;
    }
    std::string printed;
};

Paper* put_paper_in() {
    auto paper = std::make_unique<Paper>();
    Paper* const kept = paper.get();
    printer_device = std::move(paper);
    return kept;
}

// A program under DOS prints through the BIOS's character and string services, and is told at once when the
// printer is busy, with nothing printed. (This DOS's own PRN device takes every byte and passes none on, so
// what DOS writes to PRN reaches no port; the program's handle on PRN is only checked to be accepted.)
TEST_F(DosPrinter, ProgramsPrintThroughTheBiosAndHearOfABusyPrinter) {
    const struct {
        bool busy;
        const char* answer;
        const char* printed;
    } cases[] = {{false, "S=01 C=01 T=00 0000 W=0003 O=FF", "CDE"}, {true, "S=00 C=02 T=02 0002 W=0003", ""}};
    for (const auto& [busy, answer, printed] : cases) {
        SCOPED_TRACE(busy ? "busy" : "ready");
        Rig rig;
        ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_prn", "PRNTEST"}}))) << screen_text();
        Paper* paper = put_paper_in();
        if (busy) {
            ioport_set_reader(0x42, [](Port) -> u8 { return 0x80; });
        }
        EXPECT_THAT(run_command(rig, "PRNTEST"), HasSubstr(answer)) << screen_text();
        EXPECT_EQ(paper->printed, printed);
    }
}

// A program plays a square wave on the printer port's DAC from the timer, a sample a tick, for a second: it
// is heard at the timer's rate over 16 and between the levels of its two samples, and only while it plays.
TEST_F(DosPrinter, TimerPlaysTheDacAtItsPitchAndLevelThenStops) {
    const struct {
        const char* model;
        u32 base_clock;
        u16 sample_rate;
        u32 multiple;
        int speed;  // the sample rate in 8 kHz
    } cases[] = {{"VX", kBaseClock2_5MHz, 22050, 2, 1},
                 {"VM", kBaseClock2MHz, 22050, 2, 1},
                 {"VX", kBaseClock2_5MHz, 11025, 8, 2},
                 {"VX", kBaseClock2_5MHz, 44100, 16, 5}};
    for (const auto& [model, base_clock, sample_rate, multiple, speed] : cases) {
        SCOPED_TRACE(std::string(model) + " x" + std::to_string(speed));
        Rig rig;
        host_config.printer_sound = true;
        machine_config.seek_sound = false;
        machine_config.model.assign(model);
        machine_config.base_clock = base_clock;
        machine_config.sample_rate = sample_rate;
        machine_config.multiple = multiple;
        ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_pdac", "PDAC"}}))) << screen_text();
        Listener listener(rig);
        listener.frames(10);
        const std::string answer = listener.run("PDAC " + std::to_string(speed));
        listener.frames(30);
        EXPECT_EQ(number_after(answer, "TICKS="), 8000 * speed) << answer;
        const int count = number_after(answer, "COUNT=");
        ASSERT_GT(count, 0) << answer;
        const double hz = static_cast<double>(base_clock) / count / 16;

        const Signal left = listener.heard().left;
        std::size_t first = 0;
        while (first < left.samples.size() && left.samples[first] == 0) {
            ++first;
        }
        ASSERT_LT(first, left.samples.size()) << "nothing sounded";
        const double start = static_cast<double>(first) / left.rate;
        const double total = static_cast<double>(left.samples.size()) / left.rate;
        const Signal tone = left.part(start + 0.05, start + 0.95);
        EXPECT_NEAR(tone.pitch(), hz, hz / 500);
        const auto [low, high] = std::ranges::minmax(tone.samples);
        EXPECT_EQ(low, 0x40 * 32);
        EXPECT_EQ(high, 0xC0 * 32);
        // The port keeps the last sample, 40h.
        const Signal after = left.part(start + 1.01, total);
        EXPECT_GT(after.samples.size(), left.rate / 4);
        EXPECT_THAT(after.samples, testing::Each(0x40 * 32));
    }
}

}  // namespace
}  // namespace mge::test
