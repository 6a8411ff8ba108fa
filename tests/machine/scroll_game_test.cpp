// A scrolling shooting game's screen, frame by frame: the playfield a line further on each frame and wrapping
// round the plane, the pages flipped at the sync, the panel and its score still, a flash of the palette, a
// sprite drawn on the hidden page and read back through the GRCG, and a spell of 200 lines.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "core/memory/memory.h"
#include "core/settings/config.h"
#include "support/rig.h"
#include "video/font/font_rom.h"

namespace mge::test {
namespace {

// What tests/guest/scroll_game.asm sets up.
constexpr int kFrames = 160;
constexpr u32 kPanelLine = 368;
constexpr u32 kPanelWord = kPanelLine * 40;
constexpr u32 kSpriteRow = 100;
constexpr u32 kSpriteColumn = 36;  // bytes
constexpr int kSpriteColour = 15;

// Analog levels at a brightness of 0-255.
u16 rgb565(int red, int green, int blue, int light) {
    const auto level = [light](int value) { return 17 * value * light / 255; };
    return static_cast<u16>(level(red) >> 3 << 11 | level(green) >> 2 << 5 | level(blue) >> 3);
}

u16 colour(int index, bool flash, int light = 255) {
    if (index == 0 && flash) {
        return rgb565(15, 15, 15, light);
    }
    return rgb565(15 - index, index, 5 * index % 16, light);
}

u32 playfield_start(int frame) {
    return (0x4000 - 40 * u32(std::min(frame, 150)) % 0x4000) & 0x3FFF;
}

// The colour of plane offset o on the page of the frame: its band, or the sprite drawn for the frame.
int vram_colour(int frame, u32 offset) {
    const u32 from_start = (offset - 2 * playfield_start(frame)) & 0x7FFF;
    const u32 row = from_start / 80;
    const u32 column = from_start % 80;
    const u32 sprite_column = kSpriteColumn + 2 * (frame % 8);
    if (frame >= 2 && row >= kSpriteRow && row < kSpriteRow + 16 && column >= sprite_column &&
        column < sprite_column + 2) {
        return kSpriteColour;
    }
    return static_cast<int>((offset / 80 * 3 + 8 * (frame % 2)) % 16);
}

// Whether the text of the panel lights the dot: "SCORE" at column 64, the frame in three digits at 70, in
// rows 24 and 25 of text VRAM, and the text shown from row frame mod 2.
bool text_dot(int frame, int x, int y) {
    const int row = y / 16 + frame % 2;
    if (row < 24) {
        return false;
    }
    const int column = x / 8;
    const char digits[] = {char('0' + frame / 100), char('0' + frame / 10 % 10), char('0' + frame % 10)};
    int code = 0;
    if (column >= 64 && column < 69) {
        code = "SCORE"[column - 64];
    } else if (column >= 70 && column < 73) {
        code = digits[column - 70];
    } else {
        return false;
    }
    return (font_rom()[0x80000 + code * 16 + y % 16] & 0x80 >> x % 8) != 0;
}

constexpr int kSkippedLight = 128;

// With `skip_line` the second line of a pair in 200 lines shows the first dimmed, else dark.
u16 expected_dot(int frame, int x, int y, bool skip_line) {
    if (text_dot(frame, x, y)) {
        return 0xFFFF;
    }
    const bool lines200 = frame >= 100 && frame < 140;
    int light = 255;
    if (lines200 && y % 2 != 0) {
        if (!skip_line) {
            return 0;
        }
        light = kSkippedLight;
        --y;
    }
    const bool playfield = u32(y) < kPanelLine;
    const u32 into = playfield ? y : y - kPanelLine;
    const u32 line = lines200 ? into / 2 : into;
    const u32 start = playfield ? playfield_start(frame) : kPanelWord;
    const u32 offset = (2 * start + 80 * line + x / 8) & 0x7FFF;
    const int index = vram_colour(frame, offset);
    return colour(index, frame % 16 == 8, light);
}

std::string mismatch(const Picture& picture, int frame, bool skip_line) {
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 640; ++x) {
            const u16 expected = expected_dot(frame, x, y, skip_line);
            if (picture.at(x, y) != expected) {
                char text[100];
                std::snprintf(text, sizeof text, "dot %d, %d: %04X, not %04X", x, y, picture.at(x, y),
                              expected);
                return text;
            }
        }
    }
    return {};
}

TEST(ScrollGame, EachFrameShowsThePageAndAreasOfItsSync) {
    const struct {
        bool real_palette;
        bool at_sync_start;
        bool skip_line;
    } cases[] = {{false, true, false},
                 {true, true, false},
                 {false, false, true},
                 {true, false, false},
                 {true, true, true}};
    for (const auto& [real_palette, at_sync_start, skip_line] : cases) {
        SCOPED_TRACE(real_palette ? "palette in bands" : "palette per frame");
        SCOPED_TRACE(at_sync_start ? "picture at sync start" : "picture at sync end");
        SCOPED_TRACE(skip_line ? "skipped lines dimmed" : "skipped lines dark");
        Rig rig;
        machine_config.real_palette = real_palette;
        machine_config.display_sync = at_sync_start;
        machine_config.skip_line = skip_line;
        machine_config.skip_line_light = kSkippedLight;
        rig.power_on();
        rig.boot_to_disk_request();
        rig.start_guest("scroll_game");
        ASSERT_TRUE(rig.run_until([&] { return rig.result16(0) >= 2; }, 5));
        int before = rig.result16(0);
        int checked = 0;
        while (before < kFrames) {
            rig.run_frames(1);
            const int now = rig.result16(0);
            ASSERT_EQ(now, before + 1) << "one sync a frame";
            // At the start of the sync the picture comes before the game sets up the next frame, at its end
            // after.
            const int shown = at_sync_start ? before : now;
            ASSERT_EQ(mismatch(rig.picture(), shown, skip_line), "") << "frame " << shown;
            ++checked;
            before = now;
        }
        EXPECT_GT(checked, kFrames - 5);
        EXPECT_EQ(rig.result16(2), 0) << "sprite compares that read wrong";
        EXPECT_EQ(rig.result16(4), 0) << "syncs seen outside the retrace";
        EXPECT_GE(rig.result16(6), kFrames - 2) << "sprites drawn";
    }
}

// A handler that plays its music first writes the areas and flips the page only after the retrace, and
// nothing reads the GDC's status before the next sync.
TEST(ScrollGame, AreasWrittenAfterTheRetraceShowWithTheirPage) {
    for (const bool at_sync_start : {true, false}) {
        SCOPED_TRACE(at_sync_start ? "picture at sync start" : "picture at sync end");
        Rig rig;
        machine_config.display_sync = at_sync_start;
        rig.power_on();
        rig.boot_to_disk_request();
        rig.start_guest("scroll_game");
        mem_write16(kGuestSegment * 16 + kGuestResults + 8, 2000);  // loops, some 4 ms
        ASSERT_TRUE(rig.run_until([&] { return rig.result16(0) >= 2; }, 5));
        // Each frame runs to the end of its retrace; a handler ends in the frame after its sync, so each
        // picture shows the settings of the last handler to end.
        for (int before = rig.result16(0); before < 40; ++before) {
            rig.run_frames(1);
            ASSERT_EQ(rig.result16(0), before + 1) << "one sync a frame";
            ASSERT_EQ(mismatch(rig.picture(), before + 1, false), "") << "frame " << before + 1;
        }
    }
}

}  // namespace
}  // namespace mge::test
