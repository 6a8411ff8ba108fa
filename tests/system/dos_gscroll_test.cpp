// Programs of our own under the real DOS that drive the graphic GDC's display as scrolling games and picture
// viewers do: display areas, pitch, pages and the display itself changed at the vertical sync, and the BIOS's
// graphics set-up, every frame checked dot by dot against what the GDC's rules make of the pattern in VRAM;
// then DOS's console again.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <optional>
#include <string>

#include "core/memory/memory.h"
#include "core/settings/config.h"
#include "support/dos_console.h"
#include "support/rig.h"
#include "video/gdc/gdc.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

// The pattern of dos_gpattern.inc: plane by plane, the byte at offset o of the page.
u8 pattern_byte(unsigned page, unsigned plane, u32 o) {
    switch (plane) {
        case 0:
            return static_cast<u8>(o);
        case 1:
            return static_cast<u8>((o >> 8) ^ (page != 0 ? 0xA5 : 0));
        default:
            return static_cast<u8>(o >> 3);
    }
}

// The colour of a dot in the 8 digital colours as the BIOS leaves them: blue, red and green from the planes.
u16 pattern_colour(unsigned page, u32 offset, int x) {
    const auto lit = [&](unsigned plane) { return (pattern_byte(page, plane, offset) << x % 8 & 0x80) != 0; };
    return static_cast<u16>((lit(0) ? 0x001F : 0) | (lit(1) ? 0xF800 : 0) | (lit(2) ? 0x07E0 : 0));
}

// What the graphic GDC shows: display areas of a start word and a count of lines, one after the other,
// each line `pitch` bytes on from the last, within the 32 KB of a plane.
struct Display {
    bool shown = true;
    unsigned page = 0;
    u32 pitch = 80;
    std::array<u32, 2> start{};
    std::array<u32, 2> lines{400, 0};
    bool lines200 = false;  // each VRAM line on an even display line, the odd ones dark
};

// The first dot of the picture's 640x400 that differs from the display, or nothing.
std::string display_mismatch(const Picture& picture, const Display& display) {
    for (int y = 0; y < 400; ++y) {
        const int line = display.lines200 ? y / 2 : y;
        const bool dark = !display.shown || (display.lines200 && y % 2 != 0);
        const unsigned area = u32(line) < display.lines[0] ? 0 : 1;
        const u32 into = area == 0 ? line : line - display.lines[0];
        const u32 first = 2 * display.start[area] + display.pitch * into;
        for (int x = 0; x < 640; ++x) {
            const u32 offset = (first + x / 8) & 0x7FFF;
            const u16 expected = dark ? 0 : pattern_colour(display.page, offset, x);
            if (picture.at(x, y) != expected) {
                char text[120];
                std::snprintf(text, sizeof text, "dot %d, %d (area %u, offset %04X): %04X, not %04X", x, y,
                              area, offset, picture.at(x, y), expected);
                return text;
            }
        }
    }
    return {};
}

// --- Scrolling at the vertical sync

constexpr int kScrollFrames = 160;  // FRAMES in the program

// The frame of the schedule whose settings the program wrote last, from the record at 104h of its segment,
// which the test finds through its INT 0Ah vector.
std::optional<int> scroll_frame() {
    const u32 base = mem_read16(0x0A * 4 + 2) * 16u + 0x104;
    if (mem_read8(base) != 'G' || mem_read8(base + 1) != 'S' || mem_read8(base + 2) != 'C' ||
        mem_read8(base + 3) != 'R') {
        return {};
    }
    return mem_read16(base + 4);
}

// The schedule of dos_gscroll.asm.
Display scheduled(int n) {
    Display display;
    const u32 k = 7 * n % 400;
    const auto wrap = [&] {
        display.start = {40 * k, 0};
        display.lines = {400 - k, k};
    };
    if (n < 40) {
        wrap();
    } else if (n < 80) {
        display.start = {u32(120 * n) & 0x3FFF, u32(1000 * n) & 0x3FFF};
        display.lines = {96 + u32(n) % 32, 400 - 96 - u32(n) % 32};
    } else if (n < 120) {
        wrap();
        display.page = n % 2;
    } else if (n < 150) {
        display.start = {3u * n, 0};
        display.lines = {400, 0};
        display.pitch = 80 + 16 * (n % 4);
    } else {
        wrap();
        display.shown = n % 2 == 0;
    }
    return display;
}

class DosGraphicsScroll : public DosTest, public testing::WithParamInterface<bool> {};

// A game's vertical sync writes the display areas, the page, the pitch and START or STOP for the next frame;
// each frame shows what it wrote, dot by dot. Then DOS's console comes back, the graphics off.
TEST_P(DosGraphicsScroll, EachFrameShowsTheAreasWrittenAtItsSync) {
    Rig rig;
    machine_config.display_sync = GetParam();
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_gscroll", "GSCROLL"}}))) << screen_text();
    type_line(rig, "GSCROLL");
    ASSERT_TRUE(rig.run_until([] { return scroll_frame().value_or(0) >= 1; }, 5)) << screen_text();
    int before = *scroll_frame();
    int checked = 0;
    while (true) {
        rig.run_frames(1);
        const std::optional<int> now = scroll_frame();
        if (!now || *now >= kScrollFrames) {
            break;
        }
        ASSERT_EQ(*now, before + 1);
        // The picture comes at the start of the sync, before the program writes, or at its end.
        const int shown = GetParam() ? before : *now;
        ASSERT_EQ(display_mismatch(rig.picture(), scheduled(shown)), "") << "frame " << shown;
        ++checked;
        before = *now;
    }
    EXPECT_GT(checked, kScrollFrames - 5);

    ASSERT_TRUE(rig.run_until(at_prompt, 5)) << screen_text();
    EXPECT_THAT(answer_to("GSCROLL"), HasSubstr("FRAMES=160")) << screen_text();
    EXPECT_THAT(run_command(rig, "DIR"), HasSubstr("GSCROLL")) << screen_text();
    EXPECT_EQ(gdc_flags.graphics & kLayerShown, 0);
    EXPECT_NE(gdc_flags.text & kLayerShown, 0);
    EXPECT_EQ(gdc.graphic.pitch, 80);
}

INSTANTIATE_TEST_SUITE_P(AtEitherEdgeOfTheSync, DosGraphicsScroll, testing::Bool(), [](const auto& info) {
    return info.param ? "PictureAtSyncStart" : "PictureAtSyncEnd";
});

// --- The BIOS's set-up

// The BIOS's 200-line and 400-line screens of either page and half, graphics off and on, step by step, on
// the 400-line display; then DOS's prompt.
TEST_F(DosGraphicsScroll, TheBiosSetsUpEachHalfAndPage) {
    Rig rig;
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_gmodes", "GMODES"}}))) << screen_text();
    type_line(rig, "GMODES");
    ASSERT_TRUE(rig.run_until([] { return screen_text().find("FILLED") != std::string::npos; }, 10));
    rig.run_frames(2);
    struct Step {
        const char* what;
        Display display;
    };
    const auto lines200 = [](unsigned page, u32 start) {
        Display display;
        display.page = page;
        display.start = {start, 0};
        display.lines = {400, 0};
        display.lines200 = true;
        return display;
    };
    Display off;
    off.shown = false;
    Display all400;
    all400.page = 1;
    const Step steps[] = {
        {"CH=40h: the second half of page 0", lines200(0, 8000)},
        {"CH=90h: the first half of page 1", lines200(1, 0)},
        {"CH=00h: the second half of the page on show", lines200(1, 8000)},
        {"CH=D0h: 400 lines of page 1", all400},
        {"AH=41h: graphics off", off},
        {"AH=40h: graphics on", all400},
        {"CH=80h: the first half of page 0", lines200(0, 0)},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(display_mismatch(rig.picture(), step.display), "") << step.what;
        press(rig, {'X', false});
        rig.run_frames(4);
    }
    ASSERT_TRUE(rig.run_until(at_prompt, 5)) << screen_text();
    EXPECT_THAT(screen_text(), HasSubstr("MODES DONE"));
    EXPECT_EQ(gdc_flags.graphics & kLayerShown, 0);
}

}  // namespace
}  // namespace mge::test
