// The processor's way into video memory: the text bank, the plain graphics banks and the GRCG.

#include "video/vram.h"

#include <gtest/gtest.h>

#include <random>

#include "core/settings/settings.h"
#include "support/bare_cpu.h"
#include "support/dots.h"
#include "support/rig.h"
#include "support/video_ports.h"
#include "video/font/cg_window.h"
#include "video/font/font_rom.h"
#include "video/gdc/gdc.h"
#include "video/render/layers.h"

namespace mge::test {
namespace {

// Each case writes one word and expects the two bytes to be judged separately: a byte is kept or
// dropped by its own address, and the dirty map marks only cells that received a byte. The word at
// 0xA1FFF puts its low byte in cell 0xFFF and its high byte at 0xA2000, which is cell 0 again, so
// both are marked.
TEST(TextBank, StoresWhatHasACellAndMarksIt) {
    struct Case {
        u32 address;
        bool switches_unlocked;
        bool low_stored, high_stored;
        std::vector<u32> cells;
    };
    const Case cases[] = {
        {0xA0000, false, true, true, {0}},        {0xA0001, false, true, true, {0, 1}},
        {0xA1FFF, false, true, true, {0, 0xFFF}}, {0xA2002, false, true, false, {1}},
        {0xA2003, false, false, true, {2}},       {0xA3FE0, false, true, false, {0xFF0}},
        {0xA3FE2, false, false, false, {}},       {0xA3FFD, false, false, false, {}},
        {0xA3FE2, true, true, false, {0xFF1}},    {0xA5000, true, false, false, {}},
    };
    Rig rig;
    rig.power_on();
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        out_each(0x68, {c.switches_unlocked ? 0x0D : 0x0C});
        // Zeroing the memory directly bypasses the bank's rules, so a byte the write drops reads
        // back as 0 and not as what an earlier case left there.
        store_le<u16>(&guest_memory[c.address], 0);
        text_dirty_map = {};
        gdc_flags.text = 0;
        mem_write16(c.address, 0x1234);
        EXPECT_EQ(mem_read16(c.address), make_word(c.low_stored ? 0x34 : 0, c.high_stored ? 0x12 : 0));
        TextDirtyMap expected{};
        for (const u32 cell : c.cells) {
            expected[cell] = 1;
        }
        EXPECT_TRUE(text_dirty_map == expected);
        EXPECT_EQ(gdc_flags.text, c.cells.empty() ? 0 : kLayerWritten);
    }
}

// The window picks the glyph line from address bits 1 to 4 and the half from bit 0, so it repeats
// every 32 bytes.
TEST(TextBank, TheWindowShowsTwoGlyphHalvesAndWritesOnlyAUserGlyph) {
    Rig rig;
    rig.power_on();
    cg_window = {.even_offset = 0x1560, .odd_offset = 0x1D60, .flags = 0, .reserved = {}};
    font_rom()[0x1560] = 0x33;
    font_rom()[0x1563] = 0x11;
    font_rom()[0x1D63] = 0x22;
    mem_write16(0xA4006, 0xAABB);
    EXPECT_EQ(mem_read16(0xA4FE6), 0x2211);
    EXPECT_EQ(mem_read16(0xA3FFF) >> 8, 0x33);

    cg_window.flags = CGW_WRITABLE;
    mem_write16(0xA4026, 0xAABB);
    EXPECT_EQ(mem_read16(0xA4006), 0xAA11);
    EXPECT_EQ(cg_window.flags, CGW_WRITABLE | CGW_USER_CHANGED);
}

TEST(GraphicsBanks, PlaneEIsThereOnlyWithSixteenColours) {
    Rig rig;
    rig.power_on();
    map_plane_e();
    mem_write16(kPlaneE, 0x1234);
    // With plane E switched out, a write must be dropped and a read gives all ones. Mapping the
    // plane back then has to show the old 0x1234, untouched by 0x5678.
    out_each(0x6A, {0x00});
    mem_write16(kPlaneE, 0x5678);
    EXPECT_EQ(mem_read16(kPlaneE), 0xFFFF);
    map_plane_e();
    EXPECT_EQ(mem_read16(kPlaneE), 0x1234);
}

// One access to `width` dots, worked out dot by dot.
struct GrcgModel {
    int mode;
    std::array<int, 4> tiles;
    int plane;
    int first_dot;
    int width;

    // In a little-endian word, the bit of the i-th dot.
    static int bit_of(int i) { return i ^ 7; }
    // A set bit in the low four bits of the mode turns its plane off: mode 0xC3 leaves planes 2
    // and 3, a mask of 0xC.
    [[nodiscard]] int enabled() const { return ~mode & 15; }
    // Each tile holds eight dots with the leftmost in bit 7, so both bytes of a word get the same
    // pattern.
    [[nodiscard]] int tile_colour(int i) const {
        int colour = 0;
        for (int p = 0; p < 4; ++p) {
            colour |= (tiles[p] >> (7 - i % 8) & 1) << p;
        }
        return colour;
    }

    // Modes 0x80 to 0xBF compare: a bit is set where the dot equals the tile in every enabled
    // plane, which makes all bits set when no plane is enabled. The other modes, 0xC0 and up
    // included, read the addressed plane.
    int read(Dots& dots) const {
        int value = 0;
        for (int i = 0; i < width; ++i) {
            const int colour = dots[first_dot + i];
            const bool bit =
                (mode & 0xC0) == 0x80 ? ((colour ^ tile_colour(i)) & enabled()) == 0 : colour >> plane & 1;
            value |= bit << bit_of(i);
        }
        return value;
    }

    void write(Dots& dots, int value) const {
        for (int i = 0; i < width; ++i) {
            u8& colour = dots[first_dot + i];
            const int bit = value >> bit_of(i) & 1;
            if (mode < 0x80) {
                colour = (colour & ~(1 << plane)) | bit << plane;
            } else if (mode < 0xC0 || bit != 0) {
                // Disabled planes keep their bits. With mode 0xC3, colour 5 and tile colour 0xA
                // give (5 & 3) | (0xA & 0xC) = 9. Below 0xC0 the written value plays no part.
                colour = (colour & ~enabled()) | (tile_colour(i) & enabled());
            }
        }
    }
};

TEST(GraphicsBanks, EveryGrcgModeEqualsThePerDotModelAndChargesItsWait) {
    Rig rig;
    rig.power_on();
    map_plane_e();
    cpu.vram_wait_graphics = 3;
    cpu.vram_wait_grcg = 100;
    std::mt19937 random(2);
    const auto below = [&random](int limit) { return int(random() % limit); };
    for (const int page : {0, 1}) {
        out_each(0xA6, {page});
        Dots dots = Dots::noise(page);
        for (int i = 0; i < 5000; ++i) {
            // Stopping one short of the last byte keeps a word access inside its plane, since the
            // model covers a single plane per access.
            const int offset = below(kPlaneSize - 1);
            const GrcgModel model = {below(256),
                                     {below(256), below(256), below(256), below(256)},
                                     below(4),
                                     offset * 8,
                                     8 << below(2)};
            const int value = std::array{0, 0xFFFF, below(0x10000)}[below(3)];
            const u32 address = kPlanes[model.plane] + offset;
            out_each(0x7C, {model.mode});
            // The tile registers are filled in turn and the fifth write comes round to the first,
            // replacing 0x55. This relies on the mode write before it restarting the turn.
            out_each(0x7E, {0x55, model.tiles[1], model.tiles[2], model.tiles[3], model.tiles[0]});

            cpu.remaining_clocks = 0;
            ASSERT_EQ(model.width == 8 ? mem_read8(address) : mem_read16(address), model.read(dots));
            model.width == 8 ? mem_write8(address, value) : mem_write16(address, value);
            model.write(dots, value);
            // The sum covers one read and one write: 3 + 3 for plain access, 100 + 100 in the
            // compare modes, and 3 + 100 from 0xC0 up, where the read is a plain one.
            ASSERT_EQ(-cpu.remaining_clocks, model.mode < 0x80 ? 6 : model.mode < 0xC0 ? 200 : 103);
        }
        // Comparing the whole picture also catches dots changed outside the addressed ones.
        EXPECT_EQ(dots.difference(), "");
    }
}

// REP STOSW hands the words of a bank to it as one run, which must leave the dots, the clocks and the place
// to go on as the words one by one do: across the edge of a plane, with a word that straddles it, where the
// offset wraps, downward, and through a slice that ends in the middle.
TEST(GraphicsBanks, RepeatedStoresWriteTheirRunsAsWordByWord) {
    struct Case {
        int mode;
        u16 di;
        u16 count;
        bool downward;
    };
    const std::vector<Case> cases{
        {0x00, 0x7FF0, 40, false}, {0x80, 0x7FF1, 40, false}, {0xC0, 0xFFF8, 40, false},
        {0x80, 0x0010, 30, false}, {0x80, 0x8008, 40, true},
    };
    constexpr s32 kSlice = 100;
    constexpr u16 kValue = 0x5AC3;
    constexpr u16 kSegment = 0xA800;
    Rig rig;
    rig.power_on();
    for (const auto& [mode, first_di, count, downward] : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << mode << " from " << first_di);
        start_bare_cpu(Bytes{0xF3, 0xAB});
        map_plane_e();
        cpu.vram_wait_graphics = 3;
        cpu.vram_wait_grcg = 7;
        const std::array<int, 4> tiles{0x0F, 0x33, 0x55, 0xFF};
        out_each(0x7C, {mode});
        out_each(0x7E, {tiles[0], tiles[1], tiles[2], tiles[3]});
        cpu.es() = kSegment;
        cpu.es_base = linear_address(kSegment, 0);
        cpu.di() = first_di;
        cpu.cx() = count;
        cpu.ax() = kValue;
        cpu.flags |= downward ? kFlagDirection : 0;
        Dots dots = Dots::noise();

        // The words one by one, as in the model above: a word that straddles two planes is two bytes.
        u16 di = first_di;
        const auto write_word = [&] {
            const u32 address = linear_address(kSegment, di);
            const bool straddles = address % kPlaneSize == kPlaneSize - 1;
            for (const u32 byte : straddles ? std::vector<u32>{0, 1} : std::vector<u32>{0}) {
                // For a word at 0xAFFFF, byte 0 is the last byte of plane 0 and byte 1 the first
                // of plane 1, so each needs its own plane and dot position.
                const u32 at = address + byte;
                const int plane = int((at - kPlaneB) / kPlaneSize);
                const GrcgModel model{mode, tiles, plane, int(at % kPlaneSize * 8), straddles ? 8 : 16};
                model.write(dots, straddles ? kValue >> (8 * byte) & 0xFF : kValue);
            }
            di += downward ? -2 : 2;
            // A word costs 3 clocks plus one wait for each access, so in mode 0x80 it takes 10, or
            // 17 when it straddles.
            return 3 + (mode < 0x80 ? 3 : 7) * (straddles ? 2 : 1);
        };
        // Four clocks go to starting the instruction, before any word is stored.
        s32 remaining = kSlice - 4;
        u16 words = 0;
        // A word may start with 0 clocks left, so the slice can overrun. In mode 0x00, 96 clocks
        // pay for 16 words exactly, a 17th still runs, and the slice returns 106.
        while (words < count && remaining >= 0) {
            remaining -= write_word();
            ++words;
        }
        EXPECT_EQ(run_slice(kSlice), kSlice - remaining);
        EXPECT_EQ(cpu.cx(), count - words);
        EXPECT_EQ(cpu.di(), di);
        // The instruction pointer must stay on the REP prefix while words are left, so that the
        // next slice resumes from CX and DI.
        EXPECT_EQ(cpu.ip, 0);

        while (words++ < count) {
            write_word();
        }
        // At most 31 words are left, about 310 clocks, so ten slices' worth is enough to finish.
        run_slice(10 * kSlice);
        EXPECT_EQ(cpu.cx(), 0);
        EXPECT_EQ(cpu.di(), di);
        EXPECT_EQ(dots.difference(), "");
    }
}

}  // namespace
}  // namespace mge::test
