// A program under the real DOS that programs the text GDC, the CRT controller and the text's mode flip-flops
// through their ports, as games do for split screens and their own row shapes, and then gives DOS its console
// back through the BIOS. Each picture is checked dot by dot against text VRAM and the font.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/memory/memory.h"
#include "support/dos_console.h"
#include "support/rig.h"
#include "video/crtc.h"
#include "video/font/font_rom.h"
#include "video/gdc/gdc.h"

namespace mge::test {
namespace {

class DosGdcText : public DosTest {};

constexpr u16 kBlack = 0x0000;

// How the screen is laid out, in the terms of the hardware.
struct Layout {
    std::array<u32, 2> start{};  // the first cells of areas 0 and 1
    int pitch = 80;              // cells from row to row
    int first_area_lines = 400;
    int row_lines = 16;
    int first_line = 0;  // of a row: the glyph's line 0 is this many lines down, when negative
    int scale = 1;       // 2 in 40 columns
    bool blocks = false;
    std::optional<u32> cursor;
    int cursor_top = 0;
    int cursor_bottom = 15;
    bool blink_visible = true;
};

// What the dot should be, from text VRAM and the font. Single-byte codes only; no reverse or underline.
u16 expected_dot(const Layout& layout, int x, int y) {
    const int area = y < layout.first_area_lines ? 0 : 1;
    const int area_y = area == 0 ? y : y - layout.first_area_lines;
    const int line = area_y % layout.row_lines + layout.first_line;
    const int column = x / (8 * layout.scale);
    const int dot_x = x / layout.scale % 8;
    const u32 cell =
        (layout.start[area] + area_y / layout.row_lines * layout.pitch + column * layout.scale) & 0xFFF;
    const u8 code = mem_read8(kTextVram + 2 * cell);
    const u8 attribute = mem_read8(kTextAttributes + 2 * cell);
    const bool shown =
        (attribute & kAttrVisible) != 0 && ((attribute & kAttrBlink) == 0 || layout.blink_visible);
    bool dot = false;
    if (line >= 0 && line < 16) {
        dot = layout.blocks && (attribute & kAttrLine) != 0
                  ? (code >> (dot_x / 4 * 4 + line / 4) & 1) != 0
                  : (font_rom()[0x80000 + code * 16 + line] & 0x80 >> dot_x) != 0;
    }
    bool lit = shown && dot;
    if (layout.cursor == cell && line >= layout.cursor_top && line <= layout.cursor_bottom) {
        lit = !lit;
    }
    // The vertical line stands four dots into its cell, and in 40 columns in each half.
    if (!layout.blocks && (attribute & kAttrLine) != 0 && x % 8 == 4) {
        lit = true;
    }
    return lit ? text_colour(attribute) : kBlack;
}

// The first dot of the 640 x 400 that differs, or nothing.
std::string mismatch(const Picture& picture, const Layout& layout) {
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 640; ++x) {
            const u16 expected = expected_dot(layout, x, y);
            if (picture.at(x, y) != expected) {
                char text[100];
                std::snprintf(text, sizeof text, "at %d, %d: %04X, not %04X", x, y, picture.at(x, y),
                              expected);
                return text;
            }
        }
    }
    return {};
}

// Which of the blink phases a picture shows: bit 0 the cursor lit, bit 1 the blinking characters shown; -1
// when none fits.
int blink_state(const Picture& picture, Layout layout) {
    const std::optional<u32> cursor = layout.cursor;
    for (int state = 0; state < 4; ++state) {
        layout.cursor = (state & 1) != 0 ? cursor : std::nullopt;
        layout.blink_visible = (state & 2) != 0;
        if (mismatch(picture, layout).empty()) {
            return state;
        }
    }
    return -1;
}

// The lengths of the runs of a value in `states` (bit `bit`) that have a change on both sides.
std::vector<int> inner_runs(const std::vector<int>& states, int bit, bool value) {
    std::vector<int> runs;
    int length = 0;
    bool started = false;
    for (std::size_t i = 1; i < states.size(); ++i) {
        const bool now = (states[i] >> bit & 1) != 0;
        const bool before = (states[i - 1] >> bit & 1) != 0;
        if (now != before) {
            if (started && before == value) {
                runs.push_back(length);
            }
            started = true;
            length = 0;
        }
        ++length;
    }
    return runs;
}

// The program's steps, one a key: a split into two areas, 20-line rows, block graphics, 40 columns, rows
// wider than the screen, a cursor and blinking characters of their own form, STOP and START; then the BIOS
// set-up, and DOS's prompt as DOS keeps it.
TEST_F(DosGdcText, SplitsRowShapesAndBlinkProgrammedDirectlyThenTheConsoleAgain) {
    Rig rig;
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_gdctext", "GDCTEXT"}}))) << screen_text();
    type_line(rig, "GDCTEXT");
    rig.run_frames(30);
    ASSERT_EQ(mem_read16(kTextVram + 2 * 1000), '!' + 1000 % 89);
    ASSERT_EQ(mem_read8(kTextAttributes + 2 * 1000), (1000 % 7 + 1) << 5 | 0x11);
    const auto next_step = [&] {
        press(rig, {'X', false});
        rig.run_frames(4);
    };

    // Each of the five pictures, as a change to the plain layout.
    const auto shows = [&](const std::function<void(Layout&)>& change) {
        Layout layout;
        change(layout);
        return mismatch(rig.picture(), layout);
    };
    EXPECT_EQ(shows([](Layout& l) {
                  l.start = {1280, 0};
                  l.first_area_lines = 320;
              }),
              "")
        << "split";
    next_step();
    EXPECT_EQ(shows([](Layout& l) {
                  l.row_lines = 20;
                  l.first_line = -2;
              }),
              "")
        << "20 rows";
    next_step();
    EXPECT_EQ(shows([](Layout& l) { l.blocks = true; }), "") << "block graphics";
    next_step();
    EXPECT_EQ(shows([](Layout& l) { l.scale = 2; }), "") << "40 columns";
    next_step();
    EXPECT_EQ(shows([](Layout& l) {
                  l.start = {5, 0};
                  l.pitch = 160;
              }),
              "")
        << "rows of 160 cells";
    next_step();

    Layout own_cursor;
    own_cursor.start = {1600, 0};
    own_cursor.cursor = 1610;
    own_cursor.cursor_top = 4;
    own_cursor.cursor_bottom = 11;
    rig.run_frames(16);
    std::vector<int> states;
    for (int frame = 0; frame < 72; ++frame) {
        rig.run_frames(1);
        states.push_back(blink_state(rig.picture(), own_cursor));
        ASSERT_NE(states.back(), -1) << "frame " << frame << ": " << mismatch(rig.picture(), own_cursor);
    }
    EXPECT_THAT(inner_runs(states, 0, true), testing::Each(8)) << "cursor lit";
    EXPECT_THAT(inner_runs(states, 0, false), testing::Each(8)) << "cursor dark";
    EXPECT_THAT(inner_runs(states, 1, false), testing::Each(8)) << "characters hidden";
    EXPECT_THAT(inner_runs(states, 1, true), testing::Each(24)) << "characters shown";
    EXPECT_GE(inner_runs(states, 1, false).size() + inner_runs(states, 1, true).size(), 2U);

    next_step();
    EXPECT_TRUE(rig.picture().is_blank()) << "stopped";
    next_step();
    EXPECT_NE(blink_state(rig.picture(), own_cursor), -1) << "started";

    next_step();
    rig.run_seconds(1);
    const std::array<int, 4> row_shape = {crtc.pl, crtc.bl, crtc.cl, crtc.ssl};
    EXPECT_THAT(row_shape, testing::ElementsAre(0, 15, 16, 0));
    EXPECT_EQ(gdc.mode1 & (kMode1BlockGraphics | kMode1Columns40), 0);
    const int row = mem_read8(kDosCursorRow);
    EXPECT_EQ(screen_lines()[row], "A:\\>") << screen_text();
    EXPECT_EQ(gdc.text.cursor_word, row * 80 + 4);
    Layout console;
    console.cursor = gdc.text.cursor_word;
    EXPECT_NE(blink_state(rig.picture(), console), -1) << mismatch(rig.picture(), console);
}

}  // namespace
}  // namespace mge::test
