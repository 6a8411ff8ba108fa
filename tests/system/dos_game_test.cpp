// A game of our own under the real DOS, made as PC-98 games are: its main loop runs a pass each vertical
// sync on the hidden page, the sync shows it and changes a colour, the GRCG paints and the EGC (or the GRCG)
// moves a sprite by the cursor keys, music plays on the sound board's timer; then DOS's screen comes back.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/memory/memory.h"
#include "core/settings/config.h"
#include "sound/boards/sound_board.h"
#include "support/dos_console.h"
#include "support/rig.h"
#include "support/virtual_keys.h"
#include "video/gdc/gdc.h"
#include "video/vram.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

constexpr int kGameFrames = 340;  // FRAMES in the program
constexpr int kSprite = 32;

// What the program keeps at 104h of its segment, which the test finds through its INT 0Ah vector.
struct GameRecord {
    int shown, syncs, passes, ticks, x, y, missed;
    bool egc;
};

std::optional<GameRecord> game_record() {
    const u32 base = mem_read16(0x0A * 4 + 2) * 16u + 0x104;
    if (mem_read8(base) != 'G' || mem_read8(base + 1) != 'A' || mem_read8(base + 2) != 'M' ||
        mem_read8(base + 3) != 'E') {
        return {};
    }
    const auto word = [&](u32 offset) { return static_cast<int>(mem_read16(base + offset)); };
    return GameRecord{word(4),  word(6),  word(8),  word(10),
                      word(12), word(14), word(16), mem_read8(base + 18) != 0};
}

u16 rgb565(int red, int green, int blue) {
    return static_cast<u16>((17 * red >> 3) << 11 | (17 * green >> 2) << 5 | 17 * blue >> 3);
}

// The colour of graphics colour `index` while pass `pass` is on show, as the program set the palette.
u16 game_colour(int index, int pass) {
    if (index == 1) {
        return rgb565(pass >> 4 & 15, pass & 15, ~pass & 15);
    }
    return rgb565(7 * index & 15, index, 11 * index & 15);
}

// The colour index at a dot of the page that the program drew in pass `pass`.
int game_dot(int x, int y, const GameRecord& shown) {
    const int pass = shown.shown;
    if (x >= shown.x && x < shown.x + kSprite && y >= shown.y && y < shown.y + kSprite) {
        return 8 | (pass & 7);
    }
    const int band = y / 16;
    if (band >= 12 && x % 16 < 8) {
        return (3 * pass + band + 5) & 15;
    }
    return (band + pass) & 15;
}

// The first dot of the 640x400 picture that differs from what the pass drew, or nothing.
std::string game_mismatch(const Picture& picture, const GameRecord& shown) {
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 640; ++x) {
            const int index = game_dot(x, y, shown);
            const u16 expected = game_colour(index, shown.shown);
            if (picture.at(x, y) != expected) {
                char text[160];
                std::snprintf(text, sizeof text,
                              "pass %d, sprite at %d, %d: dot %d, %d is %04X, not %04X (colour %d)",
                              shown.shown, shown.x, shown.y, x, y, picture.at(x, y), expected, index);
                return text;
            }
        }
    }
    return {};
}

// While the keys of a span of frames are held, the sprite moves 3 dots a pass.
struct Hold {
    int from, to;  // frames of the game
    u8 key;
    int dx, dy;
};
constexpr Hold kHolds[] = {
    {30, 90, kVirtualRight, 3, 0},
    {110, 150, kVirtualDown, 0, 3},
    {170, 195, kVirtualLeft, -3, 0},
};

struct GameMachine {
    u8 charger_level;
    bool display_sync;
    bool real_palette;
};

class DosGame : public DosTest, public testing::WithParamInterface<GameMachine> {};

TEST_P(DosGame, EveryFrameShowsItsPassAndDosComesBack) {
    Rig rig;
    machine_config.multiple = 8;
    machine_config.charger_level = GetParam().charger_level;
    machine_config.display_sync = GetParam().display_sync;
    machine_config.real_palette = GetParam().real_palette;
    machine_config.sound_board = static_cast<u8>(SoundBoardType::Board86);
    machine_config.board86_jumpers = 0x7F;  // 188h, interrupt 12
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_game", "GAME"}}))) << screen_text();
    type_line(rig, "GAME");
    ASSERT_TRUE(rig.run_until([] { return game_record() && game_record()->shown >= 1; }, 5)) << screen_text();
    GameRecord before = *game_record();
    EXPECT_EQ(before.egc, GetParam().charger_level == 3);
    const double start = rig.seconds();
    const int first_sync = before.syncs;

    int frame = 0;
    int mismatches = 0;
    std::string first_mismatch;
    std::vector<GameRecord> at_frame;
    while (true) {
        for (const Hold& hold : kHolds) {
            if (frame == hold.from) {
                rig.key_down(hold.key, true);
            }
            if (frame == hold.to) {
                rig.key_up(hold.key, true);
            }
        }
        rig.run_frames(1);
        ++frame;
        const std::optional<GameRecord> now = game_record();
        if (!now || now->syncs >= kGameFrames) {
            break;
        }
        // The picture comes at the start of the sync, before the sync shows the next page, or at its end.
        const std::string mismatch = game_mismatch(rig.picture(), GetParam().display_sync ? before : *now);
        if (!mismatch.empty() && mismatches++ == 0) {
            first_mismatch = "frame " + std::to_string(frame) + ": " + mismatch;
        }
        EXPECT_EQ(now->shown, before.shown + 1) << "frame " << frame;
        EXPECT_EQ(now->syncs, before.syncs + 1) << "frame " << frame;
        at_frame.push_back(*now);
        before = *now;
    }
    EXPECT_EQ(mismatches, 0) << first_mismatch;
    ASSERT_GT(at_frame.size(), 200u);
    const double seconds = rig.seconds() - start;
    EXPECT_NEAR(before.syncs - first_sync, seconds * 2631575.0 / 106 / 440, 2)
        << "syncs in the emulated time";
    for (const Hold& hold : kHolds) {
        const GameRecord& from = at_frame[hold.from];
        const GameRecord& to = at_frame[hold.to + 2];
        const int passes = hold.to - hold.from;
        EXPECT_NEAR(to.x - from.x, hold.dx * passes, 3 * 2) << "held from frame " << hold.from;
        EXPECT_NEAR(to.y - from.y, hold.dy * passes, 3 * 2) << "held from frame " << hold.from;
        const GameRecord& later = at_frame[hold.to + 12];
        EXPECT_EQ(later.x, to.x) << "let go at frame " << hold.to;
        EXPECT_EQ(later.y, to.y) << "let go at frame " << hold.to;
    }

    ASSERT_TRUE(rig.run_until(at_prompt, 5)) << screen_text();
    const std::string answer = answer_to("GAME");
    EXPECT_THAT(answer, HasSubstr("MISSED=0")) << answer;
    const double game_seconds = kGameFrames / (2631575.0 / 106 / 440);
    EXPECT_NEAR(number_after(answer, "TICKS="), game_seconds / (35 * 288e-6),
                0.02 * game_seconds / (35 * 288e-6))
        << answer;

    // DOS's screen: the text alone in the digital colours, the palette and the access mode as the BIOS left
    // them.
    run_command(rig, "VER");
    rig.run_frames(2);
    EXPECT_FALSE(gdc.is_analog());
    EXPECT_EQ(vram_access_mode, 0u);
    EXPECT_EQ(gdc_flags.graphics & kLayerShown, 0);
    EXPECT_NE(gdc_flags.text & kLayerShown, 0);
    EXPECT_EQ(gdc.digital_palette, kDefaultDigitalPalette);
    constexpr u16 kDefaultAnalog[16] = {0x000, 0x007, 0x070, 0x077, 0x700, 0x707, 0x770, 0x777,
                                        0x444, 0x00F, 0x0F0, 0x0FF, 0xF00, 0xF0F, 0xFF0, 0xFFF};
    for (int entry = 0; entry < 16; ++entry) {
        const AnalogColour& colour = gdc.analog_palette[entry];
        EXPECT_EQ(
            (colour[kAnalogGreen] & 15) << 8 | (colour[kAnalogRed] & 15) << 4 | (colour[kAnalogBlue] & 15),
            kDefaultAnalog[entry])
            << "entry " << entry;
    }
    const Picture picture = rig.picture();
    int lit = 0;
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 640; ++x) {
            const u16 dot = picture.at(x, y);
            const int red = dot >> 11;
            const int green = dot >> 5 & 0x3F;
            const int blue = dot & 0x1F;
            ASSERT_TRUE((red == 0 || red == 0x1F) && (green == 0 || green == 0x3F) &&
                        (blue == 0 || blue == 0x1F))
                << "a digital colour at " << x << ", " << y << ": " << dot;
            lit += dot == 0xFFFF;
        }
    }
    EXPECT_GT(lit, 100) << "the text shows";
    EXPECT_THAT(answer_to("VER"), HasSubstr("FreeCom")) << screen_text();
}

INSTANTIATE_TEST_SUITE_P(Machines, DosGame,
                         testing::Values(GameMachine{2, true, false}, GameMachine{3, true, false},
                                         GameMachine{3, false, false}, GameMachine{3, true, true},
                                         GameMachine{2, false, true}),
                         [](const testing::TestParamInfo<GameMachine>& info) {
                             return std::string(info.param.charger_level == 3 ? "Egc" : "Grcg") +
                                    (info.param.display_sync ? "AtSyncStart" : "AtSyncEnd") +
                                    (info.param.real_palette ? "WithPaletteEvents" : "");
                         });

}  // namespace
}  // namespace mge::test
