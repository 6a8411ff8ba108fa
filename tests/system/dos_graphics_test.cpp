// Programs of our own under the real DOS that draw as programs do: through LIO, as a BASIC compiler's
// run-time calls it, and through the graphic GDC's own figures, while DOS's console goes on. Every dot is
// compared with what the test works out.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "core/memory/memory.h"
#include "support/dos_console.h"
#include "support/dots.h"
#include "support/rig.h"
#include "video/gdc/gdc.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

class DosGraphics : public DosTest {};

void fill(Dots& dots, int left, int top, int right, int bottom, int colour) {
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            dots.at(x, y) = colour;
        }
    }
}

void outline(Dots& dots, int left, int top, int right, int bottom, int colour) {
    for (int x = left; x <= right; ++x) {
        dots.at(x, top) = dots.at(x, bottom) = colour;
    }
    for (int y = top; y <= bottom; ++y) {
        dots.at(left, y) = dots.at(right, y) = colour;
    }
}

// The colours that the program printed after its label, the results of its calls first.
std::vector<int> printed_numbers(const std::string& screen, const std::string& label) {
    std::vector<int> numbers;
    std::size_t at = screen.find(label);
    if (at == std::string::npos) {
        return numbers;
    }
    at += label.size();
    while (true) {
        std::size_t end = at;
        while (end < screen.size() && std::isdigit(static_cast<unsigned char>(screen[end]))) {
            ++end;
        }
        if (end == at) {
            return numbers;
        }
        numbers.push_back(std::stoi(screen.substr(at, end - at)));
        if (end >= screen.size() || screen[end] != ',') {
            return numbers;
        }
        at = end + 1;
    }
}

u16 analog_colour(int index) {
    const auto& entry = gdc.analog_palette[index];
    return static_cast<u16>((17 * entry[2] >> 3) << 11 | (17 * entry[1] >> 2) << 5 | 17 * entry[0] >> 3);
}

// Whether the text screen leaves the dot to the graphics: a blank cell, not reversed, not the cursor's.
bool behind_blank_text(int x, int y) {
    const u32 cell = y / 16 * 80 + x / 8;
    const u16 code = mem_read16(kTextVram + 2 * cell);
    const u8 attribute = mem_read8(kTextAttributes + 2 * cell);
    return (code == 0x20 || code == 0) && (attribute & kAttrReverse) == 0 && cell != gdc.text.cursor_word;
}

// The first dot of the picture that does not show `dots`' line `first_line` + y in the analog palette, where
// the text leaves it to the graphics; or nothing. The 200-line screen shows each line on an even display
// line, and the odd ones are dark.
std::string picture_mismatch(const Picture& picture, Dots& dots, int first_line, int lines) {
    const int spacing = 400 / lines;
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (!behind_blank_text(x, y)) {
                continue;
            }
            const int colour = dots.at(x, first_line + y / spacing);
            const u16 expected = y % spacing == 0 ? analog_colour(colour) : 0;
            if (picture.at(x, y) != expected) {
                char text[100];
                std::snprintf(text, sizeof text, "at %d, %d: %04X, not %04X (colour %d)", x, y,
                              picture.at(x, y), expected, colour);
                return text;
            }
        }
    }
    return {};
}

// LIO as a compiled BASIC program calls it: the screen set up, lines with a style, boxes plain, in their
// own colour and tiled, a clipped line, points, an image got and put twice, the colours read back; then a
// 200-line screen on the lower half of the other page, shown; then the first again. DOS's console goes on
// between.
TEST_F(DosGraphics, LioDrawsAsACompiledBasicProgramDoes) {
    Rig rig;
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_lio", "LIO"}}))) << screen_text();
    Dots page0 = Dots::noise(0);
    type_line(rig, "LIO");
    ASSERT_TRUE(rig.run_until([] { return screen_text().find("LIO1") != std::string::npos; }, 10));
    rig.run_frames(4);

    fill(page0, 0, 0, 639, 399, 0);
    for (int x = 8; x <= 631; ++x) {
        if ((0xF533 << x % 16 & 0x8000) != 0) {
            page0.at(x, 20) = 13;
        }
    }
    outline(page0, 40, 40, 140, 100, 9);
    fill(page0, 160, 40, 220, 100, 4);
    fill(page0, 240, 40, 300, 100, 2);
    outline(page0, 240, 40, 300, 100, 14);
    const std::array<int, 5> tile = {0x80, 0x0F, 0x55, 0xC3, 0x18};
    for (int y = 40; y <= 100; ++y) {
        for (int x = 320; x <= 380; ++x) {
            for (int plane = 0; plane < 4; ++plane) {
                if ((tile[((y - 16) * 4 + plane) % 5] << (x - 8) % 8 & 0x80) != 0) {
                    page0.at(x, y) |= 1 << plane;
                }
            }
        }
    }
    for (int x = 8; x <= 33; ++x) {
        page0.at(x, x + 350) = 10;
    }
    page0.at(600, 300) = 7;
    page0.at(601, 300) = 12;
    std::vector<int> image;
    for (int y = 18; y <= 60; ++y) {
        for (int x = 36; x <= 100; ++x) {
            image.push_back(page0.at(x, y));
        }
    }
    for (int i = 0; i < int(image.size()); ++i) {
        page0.at(403 + i % 65, 201 + i / 65) = image[i];
    }
    for (int i = 0; i < int(image.size()); ++i) {
        page0.at(410 + i % 65, 205 + i / 65) ^= image[i];
    }
    EXPECT_EQ(page0.wrong_dot(), "");

    const std::vector<int> reads1 = printed_numbers(screen_text(), "LIO1 AH=");
    std::vector<int> expected1 = {0};
    for (const auto& [x, y] : std::initializer_list<std::pair<int, int>>{{40, 40},
                                                                         {170, 50},
                                                                         {260, 60},
                                                                         {240, 40},
                                                                         {8, 358},
                                                                         {7, 20},
                                                                         {601, 300},
                                                                         {600, 300},
                                                                         {403, 203}}) {
        expected1.push_back(x < 8 || x > 631 || y < 16 || y > 383 ? 255 : page0.at(x, y));
    }
    EXPECT_EQ(reads1, expected1) << screen_text();
    EXPECT_EQ(picture_mismatch(rig.picture(), page0, 0, 400), "") << "the 400 lines of page 0";

    Dots page1(1);
    press(rig, {'X', false});
    ASSERT_TRUE(rig.run_until([] { return screen_text().find("LIO2") != std::string::npos; }, 10));
    rig.run_frames(4);
    fill(page1, 0, 200, 639, 399, 0);
    fill(page1, 100, 250, 199, 299, 5);
    for (int x = 0; x <= 639; ++x) {
        page1.at(x, 200 + (x * 199 * 2 + 639) / (2 * 639)) = 3;
    }
    page1.at(630, 210) = 6;
    EXPECT_EQ(page1.wrong_dot(), "");
    const std::vector<int> reads2 = printed_numbers(screen_text(), "LIO2 AH=");
    std::vector<int> expected2 = {0};
    for (const auto& [x, y] :
         std::initializer_list<std::pair<int, int>>{{100, 50}, {639, 199}, {630, 10}, {320, 100}}) {
        expected2.push_back(page1.at(x, 200 + y));
    }
    EXPECT_EQ(reads2, expected2) << screen_text();
    EXPECT_EQ(picture_mismatch(rig.picture(), page1, 200, 200), "") << "the lower half of page 1";

    press(rig, {'X', false});
    ASSERT_TRUE(rig.run_until(at_prompt, 5)) << screen_text();
    EXPECT_THAT(run_command(rig, "DIR"), HasSubstr("LIO")) << screen_text();
    rig.run_frames(2);
    EXPECT_EQ(picture_mismatch(rig.picture(), page0, 0, 400), "") << "page 0 again, behind DIR";
}

// Sets or clears a plane's bit of a dot.
void put_plane(Dots& dots, int x, int y, int plane, bool lit) {
    dots.at(x, y) = static_cast<u8>((dots.at(x, y) & ~(1 << plane)) | (lit ? 1 << plane : 0));
}

// A program draws with the graphic GDC's own commands, as games do, and DOS prints between the figures: a
// patterned line in REPLACE mode, a rectangle in COMPLEMENT mode, a patterned line in CLEAR mode and words
// by WDAT over noise on page 0; then a line in SET mode on page 1.
TEST_F(DosGraphics, TheGraphicGdcDrawsItsFiguresBetweenDossLines) {
    Rig rig;
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_figures", "FIGURES"}}))) << screen_text();
    Dots page0 = Dots::noise(0);
    type_line(rig, "FIGURES");
    ASSERT_TRUE(rig.run_until([] { return screen_text().find("FIGURES 1") != std::string::npos; }, 10));
    const std::vector<std::string> lines = screen_lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "FIGURE"), 3) << screen_text();

    // Lines 31 dots long are never half-way between two dots.
    for (int i = 0; i <= 31; ++i) {
        put_plane(page0, 100 + i, 50 + (20 * i + 31) / 62, 1, (0x0F33 >> i % 16 & 1) != 0);
    }
    for (int x = 200; x <= 249; ++x) {
        page0.at(x, 100) ^= 1;
        page0.at(x, 129) ^= 1;
    }
    for (int y = 101; y <= 128; ++y) {
        page0.at(200, y) ^= 1;
        page0.at(249, y) ^= 1;
    }
    for (int i = 0; i <= 30; ++i) {
        if ((0xAAAA >> i % 16 & 1) != 0) {
            put_plane(page0, 300, 10 + i, 2, false);
        }
    }
    for (int x = 320; x < 320 + 64; ++x) {
        put_plane(page0, x, 200, 2, ((x / 8 % 2 == 0 ? 0xC3 : 0x5A) << x % 8 & 0x80) != 0);
    }
    EXPECT_EQ(page0.wrong_dot(), "");

    Dots page1(1);
    press(rig, {'X', false});
    ASSERT_TRUE(rig.run_until(at_prompt, 5)) << screen_text();
    for (int i = 0; i <= 31; ++i) {
        put_plane(page1, 10 + i, 399 - (20 * i + 31) / 62, 3, true);
    }
    EXPECT_EQ(page1.wrong_dot(), "");
    EXPECT_THAT(screen_text(), HasSubstr("FIGURES 2"));
    EXPECT_EQ(gdc.text.cursor_word, mem_read8(kDosCursorRow) * 80 + mem_read8(kDosCursorColumn))
        << "the console's cursor";
}

}  // namespace
}  // namespace mge::test
