/*
 * Checks that the data port A9h and the memory window at A4000h reach the same font bytes, for
 * reading and for writing. Each test powers on a rig, selects a glyph through ports A1h, A3h and
 * A5h, and compares what comes back with font_rom(). The selection is shared by both ways in, but
 * the port takes its line from A5h and the window from the address. The last test only asks which
 * saved records is_loadable accepts.
 */
#include "video/font/cg_window.h"

#include <gtest/gtest.h>

#include "core/iobus/iobus.h"
#include "core/settings/config.h"
#include "support/rig.h"
#include "video/font/font_rom.h"

namespace mge {
namespace {

constexpr int kNone = -1;

// Bit 5 of port A5h is set for the left half and clear for the right. The line shares that byte,
// so it must stay below 32.
void select_glyph(u16 code, bool right_half, u8 line) {
    ioport_write8(0xA1, high_byte(code));
    ioport_write8(0xA3, low_byte(code));
    ioport_write8(0xA5, (right_half ? 0x00 : 0x20) | line);
}

TEST(CgWindow, PortAndWindowShowTheSelectedGlyph) {
    const struct {
        u16 code;
        bool right_half;
        bool font16;
        int port;  // offsets in FontRom
        int even;
        int odd;
    } cases[] = {
        {0x0041, false, true, 0x80410, kNone, 0x80410},   {0x0041, false, false, 0x80410, kNone, 0x82410},
        {0x2130, false, true, 0x21300, 0x21300, 0x21B00}, {0xA1B0, true, true, 0x21B00, 0x21300, 0x21B00},
        {0x4109, false, true, 0x41090, kNone, 0x41090},   {0x410B, true, true, kNone, kNone, kNone},
        {0x240C, true, true, 0x248C0, kNone, 0x248C0},    {0x2157, true, true, 0x21D70, kNone, 0x21D70},
        {0x215F, false, true, 0x215F0, kNone, 0x215F0},   {0x2160, false, true, 0x21600, 0x21600, 0x21E00},
        {0x210F, true, true, 0x218F0, kNone, 0x218F0},    {0x2110, false, true, 0x21100, 0x21100, 0x21900},
    };
    test::Rig rig;
    rig.power_on();
    const auto byte_at = [](int offset, int line) { return offset == kNone ? 0 : (offset + line) % 251 + 1; };
    for (u32 offset = 0; offset < kFontRomSize; ++offset) {
        font_rom()[offset] = offset / 16 == 0x7FFF ? 0 : byte_at(offset, 0);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code);
        ioport_write8(0x68, c.font16 ? 0x07 : 0x06);
        select_glyph(c.code, c.right_half, 11);
        EXPECT_EQ(ioport_read8(0xA9), byte_at(c.port, 11));
        EXPECT_EQ(mem_read8(0xA4000 + 2 * 5), byte_at(c.even, 5));
        EXPECT_EQ(mem_read8(0xA4FE1 + 2 * 5), byte_at(c.odd, 5));
    }
    select_glyph(0x0041, false, 16);
    EXPECT_EQ(ioport_read8(0xA9), 0);
}

TEST(CgWindow, OnlyUserGlyphsTakeWritesAndOldMachinesHaveNoWindow) {
    for (const u8 chip_level : {1, 2}) {
        test::Rig rig;
        machine_config.charger_level = chip_level;
        rig.power_on();
        const test::Bytes before(font_rom().begin(), font_rom().end());
        select_glyph(0x2158, true, 3);
        ioport_write8(0xA9, 0x12);
        mem_write8(0xA4001, 0x34);
        EXPECT_TRUE(std::ranges::equal(font_rom(), before));

        select_glyph(0x21D6, true, 3);
        ioport_write8(0xA9, 0x12);
        mem_write8(0xA4001, 0x34);
        EXPECT_EQ(font_rom()[0x21D63], 0x12);
        EXPECT_EQ(font_rom()[0x21D60], chip_level == 2 ? 0x34 : 0);
        EXPECT_EQ(mem_read8(0xA4007), chip_level == 2 ? 0x12 : 0);
    }
}

// The control codes 09h-0Bh are single-byte characters like any other: the port gives their 8x16 glyphs, as
// the window does, whichever half port A5h selects.
TEST(CgWindow, ThePortReadsTheSingleByteGlyphsOfCodes09To0B) {
    test::Rig rig;
    rig.power_on();
    ioport_write8(0x68, 0x07);
    for (const u8 code : {0x08, 0x09, 0x0A, 0x0B, 0x0C}) {
        for (const bool right_half : {false, true}) {
            SCOPED_TRACE(testing::Message() << std::hex << int{code} << (right_half ? " right" : " left"));
            font_rom()[0x80000 + code * 16 + 6] = 0x5A ^ code;
            select_glyph(code, right_half, 6);
            EXPECT_EQ(mem_read8(0xA4001 + 2 * 6), 0x5A ^ code);
            EXPECT_EQ(ioport_read8(0xA9), 0x5A ^ code);
        }
    }
}

TEST(CgWindow, RecordsThatPointOutsideTheFontAreNotLoadable) {
    EXPECT_TRUE(is_loadable(CgRomRegisters{0xFFFF, 0x800, 31}));
    EXPECT_FALSE(is_loadable(CgRomRegisters{0, 0x80000, 0}));
    EXPECT_TRUE(is_loadable(CgWindowState{0x7FFF0, 0x82FF0, 0xFF, {}}));
    EXPECT_FALSE(is_loadable(CgWindowState{0x82FF1, 0, 0, {}}));
    // Adding a glyph's 16 bytes to this offset wraps to 8 in 32 bits, so a check on the sum alone
    // would accept it.
    EXPECT_FALSE(is_loadable(CgWindowState{0, 0xFFFFFFF8, 0, {}}));
}

}  // namespace
}  // namespace mge
