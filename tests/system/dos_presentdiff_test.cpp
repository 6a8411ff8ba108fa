// One picture under the real DOS, shown in each of the machine's ways and some of their mixtures: graphics
// with text over them, text alone, graphics alone, 200-line graphics with and without text, the digital
// palette, monochrome graphics in 400 and 200 lines and in 40 columns, 40-column text, the display switched
// off and on again, and a raster effect that changes the palette at lines of every frame, in 400 and 200
// lines; on a host whose skipped lines are black or dimmed, on a 200-line monitor and on an LCD. Each frame
// is held dot by dot against what the layers and the machine's palette give; then the machine, saved before
// each of them, is loaded onto a turned screen, where it presents everything anew, and must show the same
// frames as the upright screen showed them line by line, cursor and blinking included. The programs are
// tests/guest/dos_pdiff.asm and dos_raster.asm.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/memory/memory.h"
#include "core/settings/config.h"
#include "core/settings/settings.h"
#include "machine/statefile/state_file.h"
#include "platform/memory/host.h"
#include "support/dos_console.h"
#include "support/rig.h"
#include "video/gdc/gdc.h"
#include "video/render/layers.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

u16 rgb565(int red, int green, int blue) {
    return static_cast<u16>(red >> 3 << 11 | green >> 2 << 5 | blue >> 3);
}

// A digital colour: bit 0 blue, bit 1 red, bit 2 green, each at `light`.
u16 digital(int colour, int light = 255) {
    return rgb565(colour & 2 ? light : 0, colour & 4 ? light : 0, colour & 1 ? light : 0);
}

// The colour of a graphics dot of colour index `index`, at the light of a skipped line or not.
u16 graphics_colour(int index, bool skipped) {
    const int light = !skipped ? 255 : machine_config.skip_line_light;
    if ((gdc.mode1 & kMode1Monochrome) != 0) {
        return digital(index, light);  // the layer holds the text colour of a lit dot
    }
    if (gdc.is_analog()) {
        const AnalogColour& colour = gdc.analog_palette[index];
        const auto level = [&](unsigned component) { return (colour[component] & 0x0F) * light / 15; };
        return rgb565(level(kAnalogRed), level(kAnalogGreen), level(kAnalogBlue));
    }
    return digital(gdc.digital_palette[index % 4] >> (index % 8 < 4 ? 4 : 0) & 7, light);
}

// What a dot of the host's picture shows, from the layers and the machine's palette.
u16 expected_dot(int x, int y) {
    const bool text_shown = (gdc_flags.text & kLayerShown) != 0;
    const bool graphics_shown = (gdc_flags.graphics & kLayerShown) != 0;
    const bool monochrome = (gdc.mode1 & kMode1Monochrome) != 0;
    if ((gdc.mode1 & kMode1DisplayOn) == 0 || (!text_shown && monochrome)) {
        return 0;
    }
    const bool double_scan = gdc.is_double_scan();
    const int line = double_scan ? y / 2 : y;
    const Layer& graphics = screen_layers.graphics[gdc_flags.display_page];
    const u8 text = text_shown ? screen_layers.text[line * kLayerWidth + x] : 0;
    if (text != 0) {
        return digital((text >> 4) - 1);
    }
    if (!double_scan && (gdc.mode1 & kMode1Lines200) != 0 && y % 2 != 0) {
        if (!machine_config.skip_line) {
            return 0;
        }
        // The line above, dimmed; the text alone dims graphics colour 0.
        return graphics_colour(graphics_shown ? graphics[(y - 1) * kLayerWidth + x] : 0, true);
    }
    return graphics_colour(graphics_shown ? graphics[line * kLayerWidth + x] : 0, false);
}

// The first dot of the emulated screen that differs from the model, or nothing.
std::string model_mismatch(const Picture& picture) {
    const int height = std::min<int>(display_geometry.host_height, 400);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < static_cast<int>(display_geometry.width); ++x) {
            if (picture.at(x, y) != expected_dot(x, y)) {
                char text[80];
                std::snprintf(text, sizeof text, "dot %d, %d is %04X, not %04X", x, y, picture.at(x, y),
                              expected_dot(x, y));
                return text;
            }
        }
    }
    return {};
}

std::string picture_mismatch(const Picture& shown, const Picture& wanted) {
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < Picture::kWidth; ++x) {
            if (shown.at(x, y) != wanted.at(x, y)) {
                char text[80];
                std::snprintf(text, sizeof text, "dot %d, %d is %04X, not %04X", x, y, shown.at(x, y),
                              wanted.at(x, y));
                return text;
            }
        }
    }
    return {};
}

// The rises of the vertical sync that RASTER has seen, through the record that INT 60h points at.
int raster_rises() {
    const u32 base = mem_read16(0x60 * 4 + 2) * 16u + mem_read16(0x60 * 4);
    return mem_read8(base) == 'R' && mem_read8(base + 3) == 'T' ? mem_read16(base + 4) : -1;
}

constexpr int kFramesHeld = 32;  // after each save: the cursor and the blinking characters change

// A moment of the session: its state file and the frames after it, as the upright screen showed them.
struct Moment {
    std::string what;
    std::string state;
    bool against_model;
    std::vector<Picture> frames;
};

struct HostSetup {
    const char* name;
    bool skip_line;
    int skip_light;
    bool real_palette;
    bool monitor_200 = false;
    bool lcd = false;  // the pictures are not held against the layers then, only against each other
};

class DosPresentDiff : public DosTest, public testing::WithParamInterface<HostSetup> {};

TEST_P(DosPresentDiff, EveryWayOfShowingMatchesTheLayersUprightAndTurnedAfterALoad) {
    Rig rig;
    machine_config.skip_line = GetParam().skip_line;
    machine_config.skip_line_light = GetParam().skip_light;
    machine_config.real_palette = GetParam().real_palette;
    machine_config.lcd_mode = GetParam().lcd ? kLcdGreys : 0;
    if (GetParam().monitor_200) {
        machine_config.dip[0] |= kDip1Lines200;
    }
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_pdiff", "PDIFF"}, {"dos_raster", "RASTER"}})))
        << screen_text();

    std::vector<Moment> moments;
    const auto hold = [&](const std::string& what, bool against_model) {
        const std::string state = internal_path(rig.dir / (std::to_string(moments.size()) + ".sav"));
        Moment& moment = moments.emplace_back(Moment{what, state, against_model, {}});
        ASSERT_TRUE(snap_save(moment.state));
        for (int frame = 0; frame < kFramesHeld; ++frame) {
            rig.run_frames(1);
            moment.frames.push_back(rig.picture());
            if (against_model) {
                EXPECT_EQ(model_mismatch(moment.frames.back()), "") << what << ", frame " << frame;
            }
        }
    };
    for (const std::string ways :
         {"A", "T", "G", "O", "2", "2G", "2T", "DT", "D2", "M", "M2", "4", "4M", "A"}) {
        const std::string command = "PDIFF " + ways;
        EXPECT_THAT(run_command(rig, command), HasSubstr("SHOWN " + ways));
        hold(command, !GetParam().lcd);
    }
    for (const char* lines : {"4", "2"}) {
        const std::string command = std::string("RASTER ") + lines;
        type_line(rig, command);
        ASSERT_TRUE(rig.run_until([] { return raster_rises() >= 10; }, 5));
        hold(command, false);
        EXPECT_TRUE(rig.run_until(at_prompt, 5)) << screen_text();
    }

    for (const Moment& moment : moments) {
        rig.power_off();
        platform::memory::set_screen(480, 640);
        rig.power_on();
        ASSERT_EQ(snap_load(moment.state), kSnapOk) << moment.what;
        for (int frame = 0; frame < kFramesHeld; ++frame) {
            rig.run_frames(1);
            const Picture picture = rig.picture();
            EXPECT_EQ(picture_mismatch(picture, moment.frames[frame]), "")
                << moment.what << ", frame " << frame << " after the load";
            if (moment.against_model) {
                EXPECT_EQ(model_mismatch(picture), "")
                    << moment.what << ", frame " << frame << " after the load";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Hosts, DosPresentDiff,
                         testing::Values(HostSetup{"Plain", false, 64, false},
                                         HostSetup{"DimmedLinesRealPalette", true, 64, true},
                                         HostSetup{"Monitor200", true, 255, true, true},
                                         HostSetup{"Lcd", true, 64, true, false, true}),
                         [](const testing::TestParamInfo<HostSetup>& info) { return info.param.name; });

}  // namespace
}  // namespace mge::test
