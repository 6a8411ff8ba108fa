/*
 * Drives the program's main loop against a host clock that the tests can move, and checks pacing,
 * frame skipping, inactivity and a refused screen. For pacing, an idle callback arms a scheduler
 * event whose handler counts the frame and adds its cost to the clock, until ten seconds have
 * passed and a quit message ends the run. The counts gather in one global, which must be reset
 * before each run. The other tests call the loop turn by turn, or post messages from the idle
 * callback and compare the readings it took.
 */
#include "frontend/host/shell.h"

#include <gmock/gmock.h>

#include "core/cpu/cpu.h"
#include "core/scheduler/scheduler.h"
#include "core/settings/settings.h"
#include "frontend/host/frame_batches.h"
#include "support/rig.h"

namespace mge::test {
namespace {

namespace memory = platform::memory;
using platform::MessageKind;
using platform::PixelFormat;

struct Pace {
    u32 frame_ms = 0;
    int frames = 0;
    int drawn = 0;
    int batch = 0;    // the most frames that ran for one that was drawn
    int undrawn = 0;  // since the last that was drawn
};

// Global because the scheduler's handler is a plain function and cannot capture anything.
Pace measured;

void spend_host_time(EventItem& /*item*/) {
    ++measured.frames;
    measured.drawn += machine_draw_frame ? 1 : 0;
    // Counted before the test for drawing, so that a drawn frame belongs to its own batch: if
    // every frame is drawn, the largest batch is 1.
    ++measured.undrawn;
    if (machine_draw_frame) {
        measured.batch = std::max(measured.batch, std::exchange(measured.undrawn, 0));
    }
    memory::advance_clock(measured.frame_ms);
}

// Runs the main loop for ten seconds of the host's time, of which each frame takes `frame_ms`.
Pace pace_of(std::string_view settings, u32 frame_ms) {
    Rig rig;
    rig.dir.put(edition.config_file,
                "[" + std::string(edition.name) + "]\nITF_WORK=false\n" + std::string(settings));
    // Sets the cost of a frame and zeroes all the counts.
    measured = {frame_ms};
    const u32 start = platform::tick_ms();
    memory::on_idle([&] {
        sched_arm(EventId::Sasi, 1, spend_host_time, From::Now);  // a slot that no device uses
        if (platform::tick_ms() - start >= 10000) {
            memory::post_message({MessageKind::Quit});
        }
    });
    rig.run_program();
    return measured;
}

TEST(Shell, FramesFollowRealTimeOrRunFreeAndAreSkippedAsAsked) {
    constexpr int kPeriods = 564;  // in ten seconds
    // At 40 ms a frame, ten seconds hold 250 frames; at 5 ms, 2000. Skipping by 3 draws 564 / 3 =
    // 188 of them, and by 4 draws 2000 / 4 = 500. Running free without a skip still draws once a
    // period, and 2000 / 564 is about 3.5, so the largest batch is 4.
    const struct {
        const char* settings;
        u32 frame_ms;
        int frames;
        int drawn;
        int batch;
    } cases[] = {
        {"", 1, kPeriods, kPeriods, 1},
        {"", 40, 250, 26, 12},  // too slow a host: batches grow to twelve
        {"SkpFrame=3", 1, kPeriods, kPeriods / 3, 3},
        {"s_NOWAIT=true", 5, 2000, kPeriods, 4},
        {"s_NOWAIT=true\nSkpFrame=4", 5, 2000, 500, 4},
    };
    for (const auto& c : cases) {
        const Pace pace = pace_of(c.settings, c.frame_ms);
        EXPECT_NEAR(pace.frames, c.frames, 3) << c.settings << ' ' << c.frame_ms;
        EXPECT_NEAR(pace.drawn, c.drawn, 3) << c.settings << ' ' << c.frame_ms;
        EXPECT_EQ(pace.batch, c.batch) << c.settings << ' ' << c.frame_ms;
    }
}

TEST(Shell, PacingDoesNotWaitForTheFramesThatRanFree) {
    Rig rig;
    host_config.no_wait = true;
    rig.power_on();
    for (int turn = 0; turn < 100; ++turn) {
        app_run_turn();
    }
    host_config.no_wait = false;
    app_run_turn();

    const u32 start = platform::tick_ms();
    for (const u32 clock = cpu_now(); cpu_now() == clock;) {
        app_run_turn();
    }
    // A period is about 17.7 ms, so this allows roughly three. Had the pacing counted the free
    // frames as run ahead of time, it would wait far longer before the guest's clock moved again.
    EXPECT_LT(platform::tick_ms() - start, 60U);
}

TEST(Shell, TheMachineStandsStillWhileTheWindowIsInactive) {
    Rig rig;
    std::vector<u32> clocks;
    memory::on_idle([&] {
        clocks.push_back(cpu_now());
        for (const auto& [turn, kind] : {std::pair{1U, MessageKind::Deactivate},
                                         {10U, MessageKind::Activate},
                                         {20U, MessageKind::Quit}}) {
            // The size counts the call in progress: Deactivate is posted in the first call and
            // Activate in the tenth. The readings from the second to the tenth, indexes 1 to 9,
            // must therefore be equal.
            if (clocks.size() == turn) {
                memory::post_message({kind});
            }
        }
    });
    rig.run_program();
    EXPECT_EQ(clocks[1], clocks[9]);
    EXPECT_GT(clocks.back(), clocks[9]);
    EXPECT_FALSE(std::filesystem::exists(rig.dir / edition.config_file)) << "no setting changed";
}

TEST(Shell, AnUnusableScreenIsExplained) {
    const Rig rig;
    const struct {
        int width;
        PixelFormat format;
        int depth;
        const char* reason;
    } cases[] = {
        {639, PixelFormat::Rgb565, 16, "Error: Required 640x480..."},
        {640, PixelFormat::Rgb555, 16, "Error: Only 16bit(565) support..."},
        {640, PixelFormat::Other, 32, "Error: Only 16bit color support..."},
    };
    // The host's messages are kept for the whole process: only those of this test are its own.
    const std::size_t shown_before = memory::errors_shown().size();
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        memory::set_screen(c.width, 480, c.format, c.depth);
        const int closed_before = memory::windows_destroyed();
        EXPECT_FALSE(app_start());
        // The window exists by the time the screen is refused, and a failed start must destroy it,
        // once.
        EXPECT_EQ(memory::windows_destroyed() - closed_before, 1) << c.reason;
        // Each failure is reported twice, first with its reason and then in general. Rgb555 is
        // also 16 bits deep, so depth alone cannot tell it from the format that is wanted.
        expected.insert(expected.end(), {c.reason, "Marigold Engine: Couldn't create DirectDraw Object"});
    }
    const std::vector<std::string>& shown = memory::errors_shown();
    EXPECT_EQ(
        std::vector<std::string>(shown.begin() + static_cast<std::ptrdiff_t>(shown_before), shown.end()),
        expected);
}

}  // namespace
}  // namespace mge::test
