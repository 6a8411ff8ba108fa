// INT 18h: the keyboard, the text screen, the character generator and the graphics screen.

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>

#include "bios_fixture.h"
#include "core/iobus/iobus.h"
#include "devices/keyboard.h"
#include "support/video_ports.h"
#include "video/gdc/gdc.h"
#include "video/gdc/gdc_draw.h"

namespace mge::test {
namespace {

// A 16-bit pixel with all its bits set, the colour that box_of looks for in the finished picture.
constexpr u16 kWhite = 0xFFFF;

// Keys are pushed below the host-key layer, then read back through the BIOS, so a test covers the
// interrupt handler, the translation tables and the key buffer in one pass.
class KeyboardBios : public BiosFixture {
protected:
    // The codes are queued together before the guest runs; the six frames then give its interrupt
    // handler time to take them. A code with bit 7 set is a release.
    void send(const Bytes& codes) {
        std::ranges::for_each(codes, kbd_push_key);
        rig.run_frames(6);
    }

    // Function 05h reads without waiting: BH is 1 while a word came out of the buffer. The limit
    // of 99 words ends the loop even if BH never drops.
    std::vector<u16> drain() {
        std::vector<u16> words;
        for (call(0x18, {0x0500}); cpu.bh() == 1 && words.size() < 99; call(0x18, {0x0500})) {
            words.push_back(cpu.ax());
        }
        return words;
    }
};

TEST_F(KeyboardBios, ReadingWaitsForAHostKey) {
    // The buffer is empty, so the call has to be still pending after the first run. BX carries
    // 1234h to show that waiting preserves it.
    begin_call(0x18, {0x0000, 0x1234});
    EXPECT_FALSE(rig.run_until_done(0.2));
    // Host key 10h acts as shift and goes down first, so the word read is 1D41h, scan code 1Dh
    // with 'A', and not 1D61h.
    rig.key_down(0x10);
    rig.key_down('A');
    ASSERT_TRUE(rig.run_until_done(0.2));
    EXPECT_EQ(cpu.ax(), 0x1D41);
    EXPECT_EQ(cpu.bx(), 0x1234);

    call(0x18, {0x0200});
    EXPECT_EQ(cpu.al(), 0x01);
    // Function 04h returns one byte of the key bitmap, eight scan codes to a group: 1Dh is 3 * 8 +
    // 5, so group 3 has bit 5, 20h, set.
    call(0x18, {0x0403});
    EXPECT_EQ(cpu.ah(), 0x20);
    EXPECT_EQ(mem_read8(0xA3FF6), 0x20);

    rig.key_up('A');
    rig.key_up(0x10);
    rig.run_frames(1);
    // Sixteen bitmap bytes from 52Ah to 539h, then the shift state at 53Ah; with both keys up they
    // are zero.
    EXPECT_EQ(memory_at(0x52A, 17), Bytes(17)) << "bitmap and shift state";
    EXPECT_EQ(mem_read8(0xA3FF6), 0x00);
}

TEST_F(KeyboardBios, EveryShiftStateHasItsCharacters) {
    constexpr u8 kShift = 0x70, kCaps = 0x71, kKana = 0x72, kGrph = 0x73, kCtrl = 0x74;
    // 3 A _ [7] XFER UP HOME VF1 F10 NFER CLR
    const Bytes keys{0x03, 0x1D, 0x33, 0x42, 0x35, 0x3A, 0x3E, 0x52, 0x6B, 0x51, 0x5E};
    // Keys without a character in a state leave no word, so the lists are shorter than the eleven
    // keys. Caps and shift cancel out for the letter (1D61h), kana outranks caps, grph outranks
    // shift (XFER stays 3500h instead of A500h), and ctrl outranks grph (A gives 01h).
    const std::vector<std::pair<Bytes, std::vector<u16>>> cases{
        {{}, {0x0333, 0x1D61, 0x4237, 0x3500, 0x3A00, 0x3E00, 0x6B00, 0x5100, 0xAE00}},
        {{kShift}, {0x0323, 0x1D41, 0x335F, 0x4237, 0xA500, 0x3A00, 0xAE00, 0x8B00, 0xA100, 0xAE00}},
        {{kCaps}, {0x0333, 0x1D41, 0x4237, 0x3500, 0x3A00, 0x3E00, 0x6B00, 0x5100, 0xAE00}},
        {{kCaps, kShift}, {0x0323, 0x1D61, 0x335F, 0x4237, 0xA500, 0x3A00, 0xAE00, 0x8B00, 0xA100, 0xAE00}},
        {{kKana, kCaps}, {0x03B1, 0x1DC1, 0x33DB, 0x4237, 0x3500, 0x3A00, 0x3E00, 0x6B00, 0x5100, 0xAE00}},
        {{kKana, kCaps, kShift},
         {0x03A7, 0x1DC1, 0x33DB, 0x4237, 0xA500, 0x3A00, 0xAE00, 0x8B00, 0xA100, 0xAE00}},
        {{kGrph, kShift}, {0x1D9E, 0x4298, 0x3500, 0x3A00, 0x5100, 0xAE00}},
        {{kCtrl, kGrph}, {0x1D01, 0x331F, 0x4237, 0xB500, 0x3A00, 0x9B00, 0xB100, 0xAE00}},
    };
    for (const auto& [held, words] : cases) {
        // The keys are pressed and never released, so the keyboard has to be initialised again or
        // the shift keys of one case would still be held in the next.
        call(0x18, {0x0300});
        send(held);
        send(keys);
        EXPECT_EQ(drain(), words) << testing::PrintToString(held);
    }
}

TEST_F(KeyboardBios, TheBufferWrapsAndHoldsSixteenKeys) {
    send({0x1C, 0x1C, 0x1C});
    call(0x18, {0x0100});
    EXPECT_EQ(cpu.ax(), 0x1C0D);
    EXPECT_EQ(drain().size(), 3U) << "sensing takes nothing";

    // Seventeen different scan codes, 01h to 11h, one more than fits, so that the words show which
    // key was dropped.
    Bytes codes(17);
    std::iota(codes.begin(), codes.end(), 0x01);
    send(codes);
    const std::vector<u16> words = drain();
    ASSERT_EQ(words.size(), 16U);
    // The scan code is the high byte of a word: the first sixteen keys survive in order and the
    // newest is the one lost.
    EXPECT_TRUE(std::ranges::equal(words, std::span(codes).first(16), {}, high_byte));
    // Code 11h is 2 * 8 + 1, bit 1 of the group at 52Ah + 2.
    EXPECT_EQ(mem_read8(0x52C) & 0x02, 0x02) << "the lost key is down all the same";
}

// A keyboard driver lays its own tables out in memory and points the work area at them: 05C6h holds where
// the eight tables begin, 0522h the offset of the one in use, in the segment of 05C8h.
TEST_F(KeyboardBios, TablesOfTheGuestsOwnTranslateTheKeys) {
    constexpr u16 kTablesOffset = 0x0100;
    constexpr u32 kTables = kScratch + kTablesOffset;
    constexpr u8 kKeyA = 0x1D, kShift = 0x70;
    // Starting from a copy of the ROM's eight tables of 60h entries, the test changes one key in
    // the first table, unshifted, and in the second, shifted. The replaced letters differ from the
    // ROM's, so a fallback to the ROM tables would show.
    Bytes tables = memory_at(0xFD800 + 0x0E00, 8 * 0x60);
    tables[kKeyA] = 'q';
    tables[0x60 + kKeyA] = 'Q';
    mem_write_linear_block(kTables, tables);
    mem_write16(0x5C6, kTablesOffset);
    mem_write16(0x5C8, kScratchSegment);
    mem_write16(0x522, kTablesOffset);

    send({kKeyA, kShift, kKeyA, kShift | 0x80, kKeyA});
    EXPECT_EQ(drain(), (std::vector<u16>{0x1D71, 0x1D51, 0x1D71}));
    // The shift press moves this offset to another table, and the release has to bring it back to
    // the guest's own first table rather than to the ROM's.
    EXPECT_EQ(mem_read16(0x522), kTablesOffset);
}

TEST_F(KeyboardBios, AnOverrunCostsOneByteAndNotTheKeyboard) {
    // 9Dh is the release of key 1Dh and puts no word in the buffer, so the flood strains the path
    // from the keyboard alone. The key sent afterwards must still arrive, as 1E73h.
    send(Bytes(130, 0x9D));
    send({0x1E});
    EXPECT_EQ(drain(), std::vector<u16>{0x1E73});
}

// The edges are inclusive. The defaults are inside out, so the first dot found replaces all four,
// and a box that still equals Box{} means that no dot was found.
struct Box {
    int left = 640;
    int top = 400;
    int right = -1;
    int bottom = -1;
    bool operator==(const Box&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and prints the edges in a failure instead of
// raw bytes.
void PrintTo(const Box& box, std::ostream* out) {
    *out << box.left << ',' << box.top << " - " << box.right << ',' << box.bottom;
}

class ScreenBios : public BiosFixture {
protected:
    // Function 16h fills the text screen with spaces, 20h, of attribute E1h: visible and white,
    // yet without a lit dot. Tests call this again after changing machine_config, to boot with the
    // new settings.
    void SetUp() override {
        boot();
        call(0x18, {.ax = 0x1600, .dx = 0xE120});
    }

    // What surrounds all the dots of one colour.
    Box box_of(u16 colour) {
        // The frames let the emulated display catch up with the last change before the picture is
        // taken.
        rig.run_frames(2);
        const Picture picture = rig.picture();
        Box box;
        for (int y = 0; y < 400; ++y) {
            for (int x = 0; x < 640; ++x) {
                if (picture.at(x, y) == colour) {
                    // The rows are scanned downwards, so the current y is the largest so far and
                    // needs no max.
                    box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x), y};
                }
            }
        }
        return box;
    }

    // Attributes start at A2000h, two bytes a cell and 80 cells a row. E5h is the fill's E1h plus
    // the reverse bit, which turns the space into a solid white block.
    static void reverse_cell(u32 row, u32 column) { mem_write8(0xA2000 + 2 * (80 * row + column), 0xE5); }
};

TEST_F(ScreenBios, TheModeSetsTheSizeOfACell) {
    reverse_cell(2, 4);
    for (const auto& [mode, cell] :
         {std::pair{0, Box{32, 32, 39, 47}}, {1, Box{32, 40, 39, 59}}, {2, Box{32, 32, 47, 47}}}) {
        call(0x18, {static_cast<u16>(0x0A00 + mode)});
        EXPECT_EQ(box_of(kWhite), cell) << mode;
        call(0x18, {0x0B00});
        EXPECT_EQ(cpu.al(), 0x80 + mode);
    }
    call(0x18, {0x0D00});
    EXPECT_EQ(box_of(kWhite), Box{});
    EXPECT_EQ(mem_read8(0xA3FE2), 0x48) << "filling the screen spares the memory switches";
}

TEST_F(ScreenBios, DisplayAreasChooseTheRowsShown) {
    reverse_cell(23, 0);
    call(0x18, {.ax = 0x0E00, .dx = 160 * 20});
    EXPECT_EQ(box_of(kWhite), (Box{0, 48, 7, 63}));

    const std::array<u16, 4> areas{0, 10, 160 * 22, 15};
    mem_write_linear_block(kScratch, bytes_of(areas));
    // DH is the first area to set and DL how many; BX is the segment of the list.
    call(0x18, {.ax = 0x0F00, .bx = kScratchSegment, .dx = 0x0002});
    EXPECT_EQ(box_of(kWhite), (Box{0, 176, 7, 191}));

    // Starting at area 3 with a count of 255 runs far past the last area, and the pitch must not
    // be overwritten by the surplus.
    call(0x18, {.ax = 0x0F00, .bx = kScratchSegment, .dx = 0x03FF});
    EXPECT_EQ(gdc.text.pitch, 80) << "areas beyond the fourth are dropped";
}

// An area's rows are as tall as the mode's rows: 20 lines in the 20-row mode on a 400-line display.
TEST_F(ScreenBios, DisplayAreasOfTwentyRowsSplitTheScreenAtARow) {
    call(0x18, {0x0A01});
    reverse_cell(22, 0);
    const std::array<u16, 4> areas{0, 10, 160 * 22, 10};
    mem_write_linear_block(kScratch, bytes_of(areas));
    call(0x18, {.ax = 0x0F00, .bx = kScratchSegment, .dx = 0x0002});
    EXPECT_EQ(box_of(kWhite), (Box{0, 200, 7, 219}));
}

TEST_F(ScreenBios, TheCursorIsShownMovedAndHidden) {
    call(0x18, {0x1001});
    call(0x18, {0x1100});
    call(0x18, {.ax = 0x1300, .dx = 160 * 3 + 2 * 5});
    EXPECT_EQ(box_of(kWhite), (Box{40, 48, 47, 63}));
    call(0x18, {0x1200});
    EXPECT_EQ(box_of(kWhite), Box{});
}

TEST_F(ScreenBios, GlyphsAreReadAsTheCharacterGeneratorShowsThem) {
    // Two header bytes and the 32 bytes of a 16 by 16 glyph. Counting up from 1 makes each byte
    // different, so swapped halves or shifted lines show.
    Bytes pattern(34);
    std::iota(pattern.begin(), pattern.end(), 1);
    mem_write_linear_block(kScratch, pattern);
    // Only 7721h takes the pattern; 3021h belongs to the fixed font, and the comparison below
    // expects it unchanged.
    for (const u16 code : {0x7721, 0x3021}) {
        call(0x18, {.ax = 0x1A00, .bx = kScratchSegment, .dx = code});
    }

    // The code for the BIOS, the same for ports A1h and A3h, and the glyph's width in bytes.
    for (const auto& [code, port_code, width] : {std::array<u16, 3>{0x7721, 0x2157, 2},
                                                 {0x3021, 0x2110, 2},
                                                 {0x2941, 0x4109, 1},
                                                 {0x8041, 0x0041, 1}}) {
        // For the two-byte codes the port order is the second byte, then the first less 20h: 7721h
        // becomes 21h and 57h.
        ioport_write8(0xA1, high_byte(port_code));
        ioport_write8(0xA3, low_byte(port_code));
        // The header that the BIOS stores before a glyph: its height in units of eight lines, then
        // its width in bytes.
        Bytes expected{2, low_byte(width)};
        for (int i = 0; i < 16 * width; ++i) {
            ioport_write8(0xA5, i / width | (i % width == 0 ? 0x20 : 0));
            expected.push_back(ioport_read8(0xA9));
        }
        call(0x18, {.ax = 0x1400, .bx = kScratchSegment, .cx = 0x100, .dx = code});
        EXPECT_EQ(memory_at(kScratch + 0x100, expected.size()), expected) << std::hex << code;
        EXPECT_EQ(std::equal(expected.begin() + 2, expected.end(), pattern.begin() + 2), code == 0x7721);
        // Fewer than 14 zero bytes shows that a real glyph was read, since two blank results would
        // agree as well.
        EXPECT_LT(std::ranges::count(expected, 0), 14);
    }
    call(0x18, {.ax = 0x1400, .bx = kScratchSegment, .cx = 0x200, .dx = 0x0087});  // the full block
    // An 8 by 8 glyph has the header 1, 1 and eight bytes. The eleventh byte checks that nothing
    // is written after them.
    EXPECT_EQ(memory_at(kScratch + 0x200, 11), (Bytes{1, 1, 255, 255, 255, 255, 255, 255, 255, 255, 0}));
}

TEST_F(ScreenBios, TheGraphicsModeChoosesLinesAndPage) {
    for (const u8 dip2 : {0x73, 0xF3}) {  // the graphic GDC at 5 and at 2.5 MHz
        machine_config.dip[1] = dip2;
        SetUp();
        guest_memory[kPlaneB + 80 * 10] = 0xFF;
        guest_memory[kPlaneB + 80 * 220 + 1] = 0xFF;
        guest_memory[kSecondPage + kPlaneB + 80 * 30 + 2] = 0xFF;
        mem_write_linear_block(kScratch + 4, Bytes{0x00, 0x00, 0x00, 0x07});  // blue shows as white
        call(0x18, {0x4300});
        call(0x18, {0x4000});
        for (const auto& [mode, box] : {std::pair{0xC0, Box{0, 10, 15, 220}},
                                        {0x80, Box{0, 20, 7, 20}},
                                        {0x40, Box{8, 40, 15, 40}},
                                        {0xD0, Box{16, 30, 23, 30}}}) {
            call(0x18, {.ax = 0x4200, .cx = make_word(0, mode)});
            EXPECT_EQ(box_of(kWhite), box) << std::hex << mode << " with " << +dip2;
        }
        call(0x18, {0x4100});
        EXPECT_EQ(box_of(kWhite), Box{});
    }
}

// Monochrome is the flip-flop of port 68h: the EGC's flip-flop of port 6Ah stays with its port.
TEST_F(ScreenBios, MonochromeGraphicsLeaveTheEgcToItsPort) {
    machine_config.charger_level = 3;
    // The machine is booted again so that the changed configuration takes effect.
    SetUp();
    call(0x18, {0x4000});
    call(0x18, {.ax = 0x4200, .cx = 0xE000});  // 400 lines in monochrome
    EXPECT_EQ(ioport_read8(0x68) & 0x02, 0x02);
    EXPECT_EQ(ioport_read8(0x6A) & 0x04, 0);

    switch_egc_on();
    program_egc({.fgbg = 0x4000, .ope = 0x1000, .foreground = 4});  // every write in the foreground colour
    // The data byte 0Fh does not matter here: all eight dots get foreground 4, which clears plane
    // B and fills plane G.
    mem_write8(kPlaneB + 80 * 10 + 2, 0x0F);
    EXPECT_EQ(guest_memory[kPlaneB + 80 * 10 + 2], 0x00);
    EXPECT_EQ(guest_memory[kPlaneG + 80 * 10 + 2], 0xFF);

    // A lit dot takes the colour of the text above it. In colour, 4 is green.
    EXPECT_EQ(box_of(kWhite), (Box{16, 10, 23, 10}));
    call(0x18, {.ax = 0x4200, .cx = 0xC000});
    EXPECT_EQ(box_of(kWhite), Box{});
}

TEST_F(ScreenBios, TheSmallSwitchesReachTheHardware) {
    // The rows run in order, each from the state that the one before left: dot access is switched
    // on, set by another value, then off, and the same bit of port 68h is read each time.
    for (const auto& [ax, port, mask, expected] : {std::array<u16, 4>{0x1700, 0x35, 0x08, 0x00},  // beeper
                                                   {0x1800, 0x35, 0x08, 0x08},
                                                   {0x1B01, 0x68, 0x20, 0x20},  // dot access
                                                   {0x1B02, 0x68, 0x20, 0x20},
                                                   {0x1B00, 0x68, 0x20, 0x00}}) {
        call(0x18, {ax});
        EXPECT_EQ(ioport_read8(port) & mask, expected) << std::hex << ax;
    }

    call(0x18, {.ax = 0x4A00, .cx = 0x1600});
    EXPECT_EQ(gdc.graphic.sync[0], 0x06) << "ignored in the extended graphics mode";
    // Clearing bit 0 of 54Ch leaves the extended graphics mode as far as the BIOS can tell, and
    // the call just ignored now takes effect.
    guest_memory[0x54C] &= ~0x01;
    call(0x18, {.ax = 0x4A00, .cx = 0x1600});
    EXPECT_EQ(gdc.graphic.sync[0], 0x16);
    EXPECT_EQ(mem_read8(0x54D) & 0x08, 0);
}

using Dots = std::set<std::pair<int, int>>;

// Reads the first page's memory directly, whatever is being displayed. Bit 7 is the leftmost dot
// of a byte: dot 10 is in byte 1 and is shifted left by two to reach bit 7.
Dots dots_of(u32 plane) {
    Dots dots;
    for (int dot = 0; dot < 640 * 400; ++dot) {
        if ((guest_memory[plane + dot / 8] << dot % 8 & 0x80) != 0) {
            dots.emplace(dot % 640, dot / 640);
        }
    }
    return dots;
}

class DrawingBios : public BiosFixture {
protected:
    // The block's words by their offset.
    void draw(u16 function, u8 target, std::initializer_list<std::pair<u32, u16>> words) {
        // The whole block is zeroed first, so a word that a test leaves out is 0 and not left over
        // from the previous call.
        mem_write_linear_block(kScratch, Bytes(42));
        for (const auto& [offset, word] : words) {
            mem_write16(kScratch + offset, word);
        }
        call(0x18, {.ax = function, .cx = make_word(0, target)});
    }
};

TEST_F(DrawingBios, ALineIsDrawnInAColourAndAPattern) {
    guest_memory[kPlaneR + 80 * 205 + 2] = 0xFF;
    // The line's dots take the bits of the pattern's second byte first.
    draw(0x4700, 0x70, {{0x00, 5}, {0x08, 17}, {0x0A, 5}, {0x16, 40}, {0x18, 5}, {0x20, 0x81C0}, {0x28, 1}});
    // The pattern's bytes are taken as 81h, then C0h, which lights steps 0, 7, 8 and 9 of sixteen,
    // then 16 and 23 on the repeat. From x = 17 that gives 17, 24, 25, 26, 33 and 40. Target 70h
    // draws in the lower half, so y is 5 + 200.
    const Dots line{{17, 205}, {24, 205}, {25, 205}, {26, 205}, {33, 205}, {40, 205}};
    EXPECT_EQ(dots_of(kPlaneB), line);
    EXPECT_EQ(dots_of(kPlaneG), line);
    // Colour 5 has no bit for plane R, so the line clears its dots there: of dots 16 to 23 only 17
    // is hit, and FFh becomes BFh.
    EXPECT_EQ(guest_memory[kPlaneR + 80 * 205 + 2], 0xBF);
    EXPECT_EQ(dots_of(kPlaneR).size(), 7U) << "a plane outside the colour is cleared, not complemented";
    EXPECT_EQ(mem_read8(0x54D) & 3, 3);
}

// A program that draws on after the BIOS, with FIGD alone, starts where the chip's cursor stands: on the
// line's last dot, in the line's plane and mode.
TEST_F(DrawingBios, ALineLeavesTheCursorOnItsLastDot) {
    // Figure parameters for a line of ten dots straight down. They are relative, so the figure
    // begins wherever the cursor stands.
    GdcFigureParams down{};
    gdcdraw_make_line_params(down, 0, 0, 0, 9);
    for (const auto& [x1, y1, x2, y2] : {std::array{17, 5, 40, 5}, {300, 120, 260, 100}, {8, 50, 9, 80}}) {
        // A fresh boot for each line empties the planes, so dots_of sees that line alone.
        SetUp();
        draw(0x4700, 0x90,
             {{0x02, 3},
              {0x08, static_cast<u16>(x1)},
              {0x0A, static_cast<u16>(y1)},
              {0x16, static_cast<u16>(x2)},
              {0x18, static_cast<u16>(y2)},
              {0x20, 0xFFFF},
              {0x28, 1}});
        Dots expected = dots_of(kPlaneR);
        ASSERT_TRUE(expected.contains({x2, y2}));
        // The extra figure begins on the line's last dot, so its first dot coincides with one
        // already there and nine are new.
        for (int y = y2; y < y2 + 10; ++y) {
            expected.emplace(x2, y);
        }
        // 4Ch loads the figure parameters, low bytes first, and 6Ch below starts the drawing. No
        // cursor command comes between, as the BIOS's cursor is what is being tested.
        gdc_command(kGraphicGdc, 0x4C,
                    {down.direction, down.dc.low, down.dc.high, down.d.low, down.d.high, down.d2.low,
                     down.d2.high, down.d1.low, down.d1.high});
        gdc_command(kGraphicGdc, 0x6C);
        EXPECT_EQ(dots_of(kPlaneR), expected) << x1 << ',' << y1 << " - " << x2 << ',' << y2;
        EXPECT_EQ(dots_of(kPlaneB), Dots{});
    }
}

TEST_F(DrawingBios, RectanglesArcsAndCharactersGoToOnePlane) {
    draw(0x4700, 0x80,
         {{0x02, 3}, {0x08, 10}, {0x0A, 20}, {0x16, 13}, {0x18, 22}, {0x20, 0xFFFF}, {0x28, 2}});
    EXPECT_EQ(dots_of(kPlaneB), (Dots{{10, 20},
                                      {11, 20},
                                      {12, 20},
                                      {13, 20},
                                      {10, 21},  //
                                      {13, 21},
                                      {10, 22},
                                      {11, 22},
                                      {12, 22},
                                      {13, 22}}));

    // An eighth of the circle about (150, 100), from its leftmost dot downwards: only an arc has a start.
    draw(
        0x4800, 0x90,
        {{0x02, 3}, {0x08, 100}, {0x0A, 100}, {0x0C, 35}, {0x1A, 20}, {0x1C, 50}, {0x20, 0xFFFF}, {0x28, 3}});
    const Dots arc = dots_of(kPlaneR);
    EXPECT_EQ(arc.size(), 36U);
    for (const auto& [x, y] : arc) {
        EXPECT_NEAR(std::hypot(x - 150, y - 100), 50, 1);
    }

    // Direction 2 draws rightwards, the last row first and the others above it.
    draw(0x4900, 0xA0,
         {{0x02, 0x0203}, {0x08, 8}, {0x0A, 17}, {0x0C, 8}, {0x1E, 8}, {0x20, 0x4080}, {0x26, 0x0300}});
    EXPECT_EQ(dots_of(kPlaneG), (Dots{{8, 10}, {9, 11}, {14, 17}, {15, 17}}));

    // The character's dots are wiped so that the comparison below sees the diamond alone.
    std::fill_n(&guest_memory[kPlaneG], kPlaneSize, 0);
    // Direction 1 stands the rectangle on a corner: the second point is the corner opposite the first.
    draw(0x4700, 0xA0,
         {{0x02, 0x0103}, {0x08, 100}, {0x0A, 100}, {0x16, 108}, {0x18, 96}, {0x20, 0xFFFF}, {0x28, 2}});
    Dots diamond;
    // The sides run at 45 degrees. From (100, 100) to (108, 96) is 8 across and 4 up, so one pair
    // of sides has (8 - 4) / 2 = 2 steps and the other (8 + 4) / 2 = 6.
    const std::array<std::pair<int, int>, 5> corners{
        {{100, 100}, {102, 102}, {108, 96}, {106, 94}, {100, 100}}};
    for (unsigned side = 0; side < 4; ++side) {
        auto [x, y] = corners[side];
        const auto [x_end, y_end] = corners[side + 1];
        // Both coordinates move one dot a step, so testing x is enough. The end corner is left out
        // because the next side begins on it.
        for (; x != x_end; x += x_end > x ? 1 : -1, y += y_end > y ? 1 : -1) {
            diamond.emplace(x, y);
        }
    }
    EXPECT_EQ(dots_of(kPlaneG), diamond);
}

}  // namespace
}  // namespace mge::test
