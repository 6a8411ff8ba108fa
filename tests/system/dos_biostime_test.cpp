// The BIOS as a neighbour of the interrupt handlers that run while it works: a program reads the floppy
// track by track through INT 1Bh while the timer interrupts at 1 kHz and its handler calls the BIOS in turn.
// Every read must come back whole, and the ticks and vertical syncs must keep pace with the machine's time.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "support/dos_console.h"
#include "support/files.h"
#include "support/rig.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

class DosBiosTime : public DosTest {};

// The words of the first 20 cylinders of the flat image, summed as the program sums them.
u16 sum_of_first_cylinders(const Bytes& image) {
    constexpr std::size_t kBytes = 20 * 2 * 8 * 1024;
    u16 sum = 0;
    for (std::size_t i = 0; i + 1 < kBytes && i + 1 < image.size(); i += 2) {
        sum = static_cast<u16>(sum + (image[i] | image[i + 1] << 8));
    }
    return sum;
}

struct NestCase {
    const char* command;
    const char* what;
    bool nests;
};

// Runs the program on the machine booted or reset with it, and checks what it printed against the image and
// the emulated time between START and END.
void read_while_the_handler_calls(Rig& rig, bool& powered, const NestCase& c) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(boot_or_reset_dos(rig, powered, {{"dos_bios_nest", "NEST"}})) << screen_text();
    const u16 expected_sum = sum_of_first_cylinders(read_file(rig.dir / kDosFloppy));
    type_line(rig, c.command);
    ASSERT_TRUE(rig.run_until([] { return screen_shows("START"); }, 10)) << screen_text();
    const double started = rig.seconds();
    int frames = 0;
    ASSERT_TRUE(rig.run_until(
        [&] {
            ++frames;
            return screen_shows("END");
        },
        30))
        << screen_text();
    const double ended = rig.seconds();
    ASSERT_TRUE(rig.run_until(at_prompt, 10)) << screen_text();
    const std::string answer = answer_to(c.command);
    EXPECT_EQ(number_after(answer, " ERRORS="), 0) << answer;
    EXPECT_THAT(answer, HasSubstr(" SUM=" + hex(expected_sum, 4))) << answer;
    EXPECT_NEAR(number_after(answer, "TICKS="), 1000 * (ended - started), 40) << answer;
    EXPECT_NEAR(number_after(answer, " VSYNCS="), frames, 2) << answer;
    if (c.nests) {
        EXPECT_GT(number_after(answer, " NESTED="), 0) << answer;
    }
}

// The wait for the controller's interrupt lets the timer in, and what its handler asks of the BIOS there
// leaves the wait for the read's own drive.
TEST_F(DosBiosTime, FloppyReadsWhileTheTimerHandlerCallsTheBios) {
    const NestCase cases[] = {
        {"NEST", "the handler only counts", false},
        {"NEST K", "the handler senses the keyboard", true},
        {"NEST S", "the handler senses the other floppy drive", true},
    };
    Rig rig;
    bool powered = false;
    for (const auto& c : cases) {
        read_while_the_handler_calls(rig, powered, c);
    }
}

// A program waits for a key in INT 18h while the timer's handler reads a sector at every 16th tick: each read
// comes back, and the key reaches the program.
TEST_F(DosBiosTime, KeyAwaitedWhileTheTimerHandlerReadsTheFloppy) {
    Rig rig;
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_bios_nest", "NEST"}}))) << screen_text();
    type_line(rig, "NEST D");
    ASSERT_TRUE(rig.run_until([] { return screen_shows("START"); }, 10)) << screen_text();
    rig.run_seconds(2);
    press(rig, {'A', false});
    ASSERT_TRUE(rig.run_until(at_prompt, 10)) << screen_text();
    const std::string answer = answer_to("NEST D");
    EXPECT_THAT(answer, HasSubstr(" ERRORS=0 SUM=0000 KEY=1D61")) << answer;
    const int ticks = number_after(answer, "TICKS=");
    EXPECT_GT(ticks, 1900) << answer;
    EXPECT_NEAR(number_after(answer, " NESTED="), ticks / 16, 2) << answer;
}

}  // namespace
}  // namespace mge::test
