// A raster effect of our own under the real DOS, as demos make them: the analog colour of the background
// changed at several lines of every frame, and put back in each vertical retrace, timed by the text GDC's
// status with interrupts off. Every frame of the effect is held dot by dot against the bands that the palette
// changes make, in 400 and 200 lines, with the skipped lines black or dimmed, and on a 200-line monitor.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "core/memory/memory.h"
#include "core/settings/config.h"
#include "core/settings/settings.h"
#include "support/dos_console.h"
#include "support/rig.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

constexpr int kFrames = 40;  // FRAMES in the program

// The rises of the vertical-sync bit that the program has seen, through the record that INT 60h points at.
std::optional<int> rises_seen() {
    const u32 base = mem_read16(0x60 * 4 + 2) * 16u + mem_read16(0x60 * 4);
    if (mem_read8(base) != 'R' || mem_read8(base + 1) != 'A' || mem_read8(base + 2) != 'S' ||
        mem_read8(base + 3) != 'T') {
        return {};
    }
    return mem_read16(base + 4);
}

struct RasterMachine {
    const char* name;
    bool monitor_200;
    bool graphics_200;  // 200-line graphics on the 400-line monitor
    bool display_sync;
    int skip_light;  // -1: skipped lines not dimmed
    bool real_palette = true;
};

// The colour of the background after each change: black in the retrace, then one level at a time.
struct Levels {
    int red, green, blue;
};
constexpr Levels kStages[] = {{0, 0, 0}, {0, 0, 15}, {15, 0, 15}, {15, 15, 15}, {15, 15, 0}, {0, 15, 0}};

u16 rgb565(const Levels& levels, int light) {
    const auto level = [&](int l) { return 17 * l * light / 255; };
    return static_cast<u16>(level(levels.red) >> 3 << 11 | level(levels.green) >> 2 << 5 |
                            level(levels.blue) >> 3);
}

// The bands of one frame. The palette changes are kept with the processor clocks left until the retrace;
// display line 0 stands for ("RPal_tim" - 30 + SYNC P6 / 4 + the lines shown) lines of them, and each pair
// of lines is shown in the colours of the changes made before the pair above it began. A change as the
// beam reaches line n so shows from the first even line at or after n + ("RPal_tim" - 30 + P6 / 4) + 3; one
// later than the last pair comes only in the next frame, which the retrace turns black again.
struct Bands {
    int lines;               // of the display
    int first_changed[5]{};  // display line of each change, or `lines` when it does not show
    [[nodiscard]] int stage(int line) const {
        int stage = 0;
        while (stage < 5 && first_changed[stage] <= line) {
            ++stage;
        }
        return stage;
    }
};

// Without "Real_Pal" the frame is shown whole in the colours that it ends with when it is presented: at the
// start of the retrace after the last change, at its end black again.
Bands bands_of(const RasterMachine& machine) {
    const int lines = machine.monitor_200 ? 200 : 400;
    if (!machine.real_palette) {
        Bands whole{lines};
        std::fill(std::begin(whole.first_changed), std::end(whole.first_changed),
                  machine.display_sync ? 0 : lines);
        return whole;
    }
    const int sync_p6 = machine.monitor_200 ? 0x0F : 0x07;  // as the BIOS sets the text GDC
    const int offset = machine_config.real_palette_timing - 30 + (sync_p6 >> 2);
    const int changes[5] = {0, lines / 4, lines / 2, 3 * lines / 4, lines - 1};
    Bands bands{lines};
    for (int k = 0; k < 5; ++k) {
        const int first = changes[k] + offset + 3;
        bands.first_changed[k] = std::min(first + (first & 1), lines);
    }
    return bands;
}

// The first dot of the 640x400 picture that differs from the bands, or nothing.
std::string raster_mismatch(const Picture& picture, const RasterMachine& machine, const Bands& bands) {
    for (int y = 0; y < 400; ++y) {
        const int line = machine.monitor_200 ? y / 2 : y;
        const bool skipped = machine.graphics_200 && y % 2 != 0;
        const int light = !skipped ? 255 : (machine.skip_light < 0 ? 0 : machine.skip_light);
        const int stage = bands.stage(skipped ? line - 1 : line);
        const u16 expected = rgb565(kStages[stage], light);
        for (int x = 0; x < 640; ++x) {
            if (picture.at(x, y) != expected) {
                char text[120];
                std::snprintf(text, sizeof text, "dot %d, %d is %04X, not %04X (stage %d)", x, y,
                              picture.at(x, y), expected, stage);
                return text;
            }
        }
    }
    return {};
}

// Runs the program with the argument on the machine, and holds every frame of its effect against the bands.
// What it printed.
std::string run_effect(const RasterMachine& machine, std::string_view argument, const Bands& bands) {
    Rig rig;
    machine_config.real_palette = machine.real_palette;
    machine_config.display_sync = machine.display_sync;
    machine_config.skip_line = machine.skip_light >= 0;
    machine_config.skip_line_light = machine.skip_light < 0 ? 64 : machine.skip_light;
    if (!boot_dos(rig, {kBaseClock2_5MHz, 8, machine.monitor_200}, {{"dos_raster", "RASTER"}})) {
        ADD_FAILURE() << screen_text();
        return {};
    }
    const std::string command = "RASTER " + std::string(argument);
    type_line(rig, command);

    int checked = 0;
    int mismatches = 0;
    std::string first_mismatch;
    int before = rises_seen().value_or(0);
    for (int frame = 0; frame < 3 * kFrames && before < kFrames; ++frame) {
        rig.run_frames(1);
        const std::optional<int> rises = rises_seen();
        if (!rises) {
            continue;
        }
        // Each display after the second rise is one of the effect's; the last rise ends it.
        if (*rises == before + 1 && *rises >= 2 && *rises < kFrames) {
            ++checked;
            const std::string mismatch = raster_mismatch(rig.picture(), machine, bands);
            if (!mismatch.empty() && mismatches++ == 0) {
                first_mismatch = "at rise " + std::to_string(*rises) + ": " + mismatch;
            }
        }
        before = *rises;
    }
    EXPECT_EQ(checked, kFrames - 2);
    EXPECT_EQ(mismatches, 0) << first_mismatch;
    EXPECT_TRUE(rig.run_until(at_prompt, 5)) << screen_text();
    return answer_to(command);
}

class DosRaster : public DosTest, public testing::WithParamInterface<RasterMachine> {};

TEST_P(DosRaster, EveryFrameShowsTheBandsOfItsChanges) {
    const RasterMachine& machine = GetParam();
    const std::string answer = run_effect(machine, machine.graphics_200 ? "2" : "4", bands_of(machine));
    EXPECT_THAT(answer, HasSubstr("LINES=" + std::to_string(machine.monitor_200 ? 200 : 400) +
                                  " HELD=" + std::to_string(kFrames)))
        << answer;
}

INSTANTIATE_TEST_SUITE_P(Machines, DosRaster,
                         testing::Values(RasterMachine{"Lines400AtSyncStart", false, false, true, -1},
                                         RasterMachine{"Lines400AtSyncEnd", false, false, false, -1},
                                         RasterMachine{"Graphics200Blank", false, true, true, -1},
                                         RasterMachine{"Graphics200DimmedAtSyncEnd", false, true, false, 64},
                                         RasterMachine{"Monitor200", true, false, true, -1},
                                         RasterMachine{"WholeAtSyncStart", false, false, true, -1, false},
                                         RasterMachine{"WholeAtSyncEnd", false, true, false, 255, false}),
                         [](const testing::TestParamInfo<RasterMachine>& info) { return info.param.name; });

// The split that the timer's interrupt makes, 140 lines after that of the sync: the 40 lines of the
// vertical blanking, then 100 of the display; the interrupts come within a line of their time.
TEST_F(DosRaster, TheTimersInterruptSplitsTheFrameAtItsLine) {
    for (const bool display_sync : {true, false}) {
        SCOPED_TRACE(display_sync ? "at the sync's start" : "at its end");
        const RasterMachine machine{"", false, false, display_sync, -1};
        const int offset = machine_config.real_palette_timing - 30 + (0x07 >> 2);
        Bands bands{400, {100 + offset + 3 + ((100 + offset + 3) & 1), 400, 400, 400, 400}};
        const std::string answer = run_effect(machine, "T", bands);
        EXPECT_THAT(answer, HasSubstr("LINES=400 HELD=" + std::to_string(kFrames) + " SPLITS=")) << answer;
        EXPECT_NEAR(number_after(answer, "SPLITS="), kFrames, 1) << answer;
    }
}

}  // namespace
}  // namespace mge::test
