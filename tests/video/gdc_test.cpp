// The GDC pair through its ports: FIFO, status, timing, flip-flops and palette.

#include "video/gdc/gdc.h"

#include <gmock/gmock.h>

#include <random>

#include "core/scheduler/scheduler.h"
#include "core/settings/settings.h"
#include "support/rig.h"
#include "support/video_ports.h"
#include "video/crtc.h"
#include "video/egc/egc.h"
#include "video/render/palette.h"
#include "video/render/present.h"

namespace mge::test {
namespace {

using testing::ElementsAre;

// Puts the frame's next event so far ahead.
void expect_retrace_in(s32 clocks) {
    // With the schedule cleared and both clock counters at zero, the frame event is the only one
    // armed and lies exactly the given number of clocks ahead.
    sched_clear();
    cpu.remaining_clocks = cpu.slice_clocks = 0;
    sched_arm(EventId::Frame, clocks, nullptr, From::Now);
}

TEST(Gdc, ParametersWaitInTheFifoUntilTheStatusIsRead) {
    Rig rig;
    rig.power_on();
    gdc_flags.text = 0;
    out_each(0x62, {0x72});
    for (int value = 1; value <= 40; ++value) {
        out_each(0x60, {value});
    }
    EXPECT_EQ(gdc.text.pram[2], 0);
    // The status is taken before the queue is worked off: the first read still says full although
    // it also carries the bytes out, and the second says empty. The check of pram[2] above has to
    // come first, since reading the status ends the waiting. Command 72h starts at byte 2, so 1 to
    // 14 fill bytes 2 to 15.
    EXPECT_EQ(ioport_read8(0x60) & 0x07, 0x02) << "full";
    EXPECT_EQ(ioport_read8(0x60) & 0x07, 0x04) << "empty";
    EXPECT_THAT(gdc.text.pram, ElementsAre(0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14));
    EXPECT_EQ(gdc.text.pitch, 80) << "the bytes beyond the parameter RAM are dropped";
    EXPECT_EQ(gdc_flags.text, kLayerRedrawAll);

    out_each(0x62, {0x72});
    out_each(0x60, {1});  // as it stands
    EXPECT_EQ(ioport_read8(0x60) & 0x07, 0x00) << "one byte waits: neither full nor empty";
    EXPECT_EQ(ioport_read8(0x60) & 0x07, 0x04) << "empty";

    gdc_flags.text = 0;
    gdc_command(kTextGdc, 0x72, {1, 2});
    EXPECT_EQ(gdc_flags.text, 0) << "nothing changed";
}

TEST(Gdc, TheCursorIsReadBack) {
    Rig rig;
    rig.power_on();
    for (const Port unit : {kTextGdc, kGraphicGdc}) {
        // After the address, the mask that the dot address loads: dot 5, then dot 13.
        for (const auto& [dot_byte, mask_low, mask_high] :
             {std::array{0x57, 0x04, 0x00}, {0xD7, 0x00, 0x04}}) {
            // The third byte holds the dot in its upper half and the top two address bits in its
            // lowest: 57h is dot 5 and top bits 3. Dots count from the left of each byte, so dot 5
            // is 80h >> 5 = 04h in the first mask byte, and dot 13, five into the second byte,
            // gives 04h there.
            gdc_command(unit, 0x49, {0x34, 0x12, dot_byte});
            gdc_command(unit, 0xE0);
            for (const int expected : {0x34, 0x12, 0x03, mask_low, mask_high}) {
                EXPECT_EQ(ioport_read8(unit) & 1, 1);
                EXPECT_EQ(ioport_read8(unit + 2), expected);
            }
            EXPECT_EQ(ioport_read8(unit) & 1, 0);
            EXPECT_EQ(ioport_read8(unit + 2), 0xFF);
        }
    }
}

// RESET takes the same eight parameters as SYNC, and leaves the display blank until it is started again.
TEST(Gdc, TheResetCommandTakesTheSyncParameters) {
    const std::initializer_list<int> sync = {0x12, 0x4E, 0x07, 0x25, 0x0D, 0x0F, 0xC8, 0x94};
    Rig rig;
    rig.power_on();
    for (const Port unit : {kTextGdc, kGraphicGdc}) {
        SCOPED_TRACE(unit);
        const GdcId id = unit == kTextGdc ? GdcId::Text : GdcId::Graphic;
        gdc_layer_flags(id) = kLayerShown;
        gdc_command(unit, 0x00, sync);
        EXPECT_THAT(gdc_unit(id).sync, testing::ElementsAreArray(sync));
        EXPECT_EQ(gdc_layer_flags(id) & (kLayerShown | kLayerTimingChanged), kLayerTimingChanged);
        gdc_command(unit, 0x0D);
        EXPECT_NE(gdc_layer_flags(id) & kLayerShown, 0);
    }
}

TEST(Gdc, TimingFollowsTheSyncParametersWithinWhatAMonitorShows) {
    struct Case {
        bool monitor_200;
        std::initializer_list<int> sync;
        u32 line_frequency, frame_rate, lines, active_lines, words, active_words;
    };
    // The first case adds up as it stands: 4Eh + 2 = 80 active words and 8 + 10 + 8 around them
    // make 106; 24826 lines a second over 440 lines are 56.4 frames, kept as 564. The third has
    // only 70 + 26 = 96 words and is brought up to 100, so the active part grows in proportion: 70
    // * 100 / 96 = 72. The last is scaled down the same way, 257 * 112 / 417 = 69.
    const Case cases[] = {
        {false, {0x10, 0x4E, 0x07, 0x25, 0x07, 0x07, 0x90, 0x65}, 24826, 564, 440, 400, 106, 80},
        {true, {0x10, 0x4E, 0x07, 0x25, 0x0D, 0x0F, 0xC8, 0x94}, 15980, 614, 260, 200, 112, 80},
        {false, {0x10, 0x44, 0x07, 0x25, 0x07, 0x07, 0x90, 0x65}, 26315, 598, 440, 400, 100, 72},
        {false, {0, 0, 0, 0, 0, 0, 1, 0}, 26315, 657, 400, 200, 100, 40},
        {false, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFC}, 23496, 408, 575, 498, 112, 69},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line_frequency);
        Rig rig;
        machine_config.dip[0] |= c.monitor_200 ? 1 : 0;
        rig.power_on();
        gdc_command(kTextGdc, 0x0F, c.sync);
        gdc_update_timing();
        EXPECT_EQ(gdc.line_frequency, c.line_frequency);
        EXPECT_EQ(gdc.frame_rate, c.frame_rate);
        const double line = double(machine_settings.real_clock) / c.line_frequency;
        // The whole frame may be at most 2 clocks off the exact product, while the display part is
        // whole clocks per line times lines. So the fractions cut from the displayed lines turn up
        // in the blanking.
        EXPECT_NEAR(gdc.display_clocks + gdc.blanking_clocks, line * c.lines, 2);
        EXPECT_EQ(gdc.display_clocks, u32(line) * c.active_lines);
        EXPECT_EQ(gdc.active_line_clocks, u32(line) * c.active_words / c.words);
        EXPECT_TRUE(is_loadable(gdc));
    }
}

// Bit 6 of the status shows the horizontal blanking, which ends each line: it is off as a line starts, and
// on for the part of the line after its active words.
TEST(Gdc, TheStatusShowsTheHorizontalBlankingAtTheEndOfEachLine) {
    Rig rig;
    rig.power_on();
    const u32 line = gdc.line_clocks;
    const u32 active = gdc.active_line_clocks;
    ASSERT_GT(line, active);
    // Clocks to the end of a line some lines before the retrace.
    const auto blanking_at = [line](u32 to_line_end) {
        expect_retrace_in(static_cast<s32>(10 * line + to_line_end));
        return (ioport_read8(0x60) & 0x40) != 0;
    };
    u32 blank = 0;
    // The loop visits each clock of one line once. The count proves how long the blanking is but
    // not where it lies, so the four checks after it probe 3 clocks on each side of its two edges.
    for (u32 to_end = 1; to_end <= line; ++to_end) {
        blank += blanking_at(to_end) ? 1 : 0;
    }
    EXPECT_EQ(blank, line - active);
    EXPECT_TRUE(blanking_at(3)) << "just before the next line";
    EXPECT_FALSE(blanking_at(line - 3)) << "as a line starts";
    EXPECT_FALSE(blanking_at(line - active + 3)) << "within the active words";
    EXPECT_TRUE(blanking_at(line - active - 3)) << "after them";
}

TEST(Gdc, OnlyALoopThatWaitsForTheNextEdgeGivesItsSliceAway) {
    struct Case {
        Bytes after_in;
        u8 vsync;
        bool skips;
    };
    // The bytes stand behind a two-byte IN. In the first case TEST AL,20h and JZ -6 end 4 bytes
    // after it, so the jump goes to 4 - 6 = -2, the IN itself: a loop that waits for the bit to
    // come on. The second does the same past a short jump and an OUT, 8 - 10 = -2. In the fifth
    // the jump goes to 6 - 6 = 0, behind the IN, so the port is not read again.
    const Case cases[] = {
        {{0xA8, 0x20, 0x74, 0xFA}, 0x00, true},
        {{0xEB, 0x00, 0xE6, 0x5F, 0x24, 0x20, 0x74, 0xF6}, 0x00, true},
        {{0xA8, 0x20, 0x75, 0xFA}, 0x20, true},
        {{0xA8, 0x20, 0x74, 0xFA}, 0x20, false},              // the wait is over
        {{0xEB, 0x00, 0xA8, 0x20, 0x74, 0xFA}, 0x00, false},  // jumps elsewhere
        {{0xA8, 0x04, 0x74, 0xFA}, 0x00, false},              // another bit
    };
    Rig rig;
    rig.power_on();
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        expect_retrace_in(10000);
        gdc.vsync_status = c.vsync;
        cpu.in_next_address = 0x10002;
        mem_write_linear_block(cpu.in_next_address, c.after_in);
        EXPECT_EQ((ioport_read8(0xA0) & 0x20) != c.vsync, c.skips) << "the edge is seen at once";
        EXPECT_EQ(cpu.remaining_clocks < 0, c.skips);
    }
}

TEST(Gdc, AGuestThatPollsTheRetraceCountsEveryFrameOnce) {
    // The two loops wait for the bit to go off and then on, so one pass takes in one retrace. INC
    // adds to the word at F000h, where result16(0) looks, and the jump of -18 goes back to the
    // first byte. A retrace lost or seen twice would give a count other than 50.
    const Bytes code = {
        0xE4, 0x60, 0xA8, 0x20, 0x75, 0xFA,  // wait for the display period
        0xE4, 0x60, 0xA8, 0x20, 0x74, 0xFA,  // wait for the retrace
        0xFF, 0x06, 0x00, 0xF0, 0xEB, 0xEE,  // count, and again
    };
    Rig rig;
    rig.power_on();
    rig.start_code(code);
    rig.run_frames(50);
    EXPECT_EQ(rig.result16(0), 50);
}

TEST(Gdc, ModesNeedTheirHardware) {
    struct Case {
        u8 charger_level;
        bool board_16_colours;
        std::initializer_list<int> port_6a;
        VramAccessMode expected;
    };
    // On port 6Ah, 07h opens the lock and 06h closes it; 05h and 04h switch the EGC, 01h and 00h
    // the 16 colours. In the fifth case the first 04h meets the closed lock and does nothing; the
    // second passes and turns the EGC off. At level 0 even the GRCG, asked for through 7Ch in each
    // case, stays away.
    const Case cases[] = {
        {3, true, {0x07, 0x05, 0x01}, kVramGrcg | kVramGrcgRmw | kVramEgc | kVramPlaneE},
        {3, true, {0x07, 0x05, 0x01, 0x04, 0x00}, kVramGrcg | kVramGrcgRmw},
        {3, true, {0x05}, kVramGrcg | kVramGrcgRmw},
        // What the lock refused is not remembered: the same request, let through, takes effect.
        {3, true, {0x05, 0x07, 0x05}, kVramGrcg | kVramGrcgRmw | kVramEgc},
        {3, true, {0x07, 0x05, 0x06, 0x04, 0x07, 0x04}, kVramGrcg | kVramGrcgRmw},
        {2, false, {0x07, 0x05, 0x01}, kVramGrcg | kVramGrcgRmw},
        {0, true, {0x01}, kVramPlaneE},
    };
    for (const Case& c : cases) {
        Rig rig;
        machine_config.charger_level = c.charger_level;
        machine_config.color16 = c.board_16_colours;
        rig.power_on();
        out_each(0x6A, c.port_6a);
        out_each(0x7C, {0xC0});
        EXPECT_EQ(vram_access_mode, c.expected) << &c - cases;
        gdc_soft_reset();
        crtc_soft_reset();
        EXPECT_EQ(vram_access_mode, 0U);
    }
}

TEST(Gdc, WhatChangesTheLookOfTheTextHasItRedrawn) {
    // A byte to port 68h carries the new state in bit 0 and the number of the flip-flop above it:
    // 05h sets number 2, 06h clears number 3. The changes pile up on one machine, so each has to
    // differ from the state the earlier ones left.
    const std::function<void()> changes[] = {
        [] { out_each(0x68, {0x01}); },              // block graphics
        [] { out_each(0x68, {0x05}); },              // 40 columns
        [] { out_each(0x68, {0x06}); },              // the 8x8 font
        [] { out_each(0x68, {0x08}); },              // 400-line graphics
        [] { out_each(0x68, {0x0B}); },              // no double-byte characters
        [] { out_each(0x72, {0x25}); },              // lines in a row
        [] { gdc_command(kTextGdc, 0x47, {100}); },  // pitch
        [] {
            gdc_command(kTextGdc, 0x4B, {0x0F, 0xEE, 0x7B});
        }  // the cursor's shape
    };
    Rig rig;
    rig.power_on();
    for (const auto& change : changes) {
        SCOPED_TRACE(&change - changes);
        gdc_flags.text = 0;
        change();
        EXPECT_NE(gdc_flags.text & kLayerRedraw, 0);
    }
    EXPECT_EQ(crtc.bl, 5);
}

// Reset, before the BIOS sets its own, colours 0-7 are the eight primaries at full level, 8 is grey and 9-15
// the primaries dimmed; the digital palette has each colour at its own index.
TEST(Gdc, TheResetPalettesAreTheDigitalColours) {
    gdc = {};
    gdc_reset_palettes();
    EXPECT_EQ(gdc.digital_palette, kDefaultDigitalPalette);
    for (unsigned colour = 0; colour < 16; ++colour) {
        const u8 level = colour == 8 ? 7 : colour < 8 ? 15 : 10;
        const bool grey = colour == 8;
        const auto component = [&](unsigned bit) { return grey || (colour & bit) != 0 ? level : u8{0}; };
        // An entry has its levels in the order blue, green, red, while the colour number has blue
        // in bit 0, red in bit 1 and green in bit 2. Colour 12 is green at 10 and nothing else.
        EXPECT_THAT(gdc.analog_palette[colour], ElementsAre(component(1), component(4), component(2), 0))
            << "colour " << colour;
    }
}

TEST(Gdc, PalettePortsAreDigitalOrAnalogAndAnalogChangesAreLogged) {
    Rig rig;
    rig.power_on();
    for (const Port port : {0xA8, 0xAA, 0xAC, 0xAE}) {
        out_each(port, {port});
    }
    EXPECT_THAT(gdc.digital_palette, ElementsAre(0xAE, 0xAA, 0xAC, 0xA8));

    map_plane_e();
    palette_log.event_count = 0;
    expect_retrace_in(5000);
    out_each(0xA8, {0x38});
    // 01h and 11h agree in the low four bits, the level that counts, so the second write changes
    // the stored byte but adds no event.
    out_each(0xAA, {0x01, 0x11});  // the same level twice
    out_each(0xAC, {0x02});
    const s32 clocks_left = sched_time_left(EventId::Frame);
    // A write during the retrace changes the palette but is no event of the frame: the log stays
    // at two, green and red, and notes that a change is pending.
    gdc.vsync_status = kGdcStatusVsync;
    out_each(0xAE, {0x03});
    EXPECT_THAT(gdc.analog_palette[8], ElementsAre(0x03, 0x11, 0x02, 0));
    ASSERT_EQ(palette_log.event_count, 2);
    // A slot is entry * 4 + component; red is component 2, so entry 8 gives 34. The time can be
    // read after the writes because no clocks pass between them.
    EXPECT_THAT(palette_log.events[1], testing::FieldsAre(clocks_left, 8 * 4 + 2, 2, 0));
    EXPECT_EQ(palette_log.retrace_pending, 1U);

    gdc.vsync_status = 0;
    // Neighbouring values differ in their low four bits, so every write would be an event. The log
    // stops when full, but the palette goes on: the last value, 1999 or 7CFh, is stored as CFh.
    for (int i = 0; i < 2000; ++i) {
        out_each(0xAE, {i});
    }
    EXPECT_EQ(palette_log.event_count, kMaxPaletteEvents);
    EXPECT_EQ(gdc.analog_palette[8][kAnalogBlue], low_byte(1999));
}

// One access of a guest that knows the ports and the useful commands, but nothing else.
void random_access(std::mt19937& random) {
    const u32 value = random();
    // Half of the addresses are the last byte of a plane, where a word access runs over into what
    // follows it.
    const u32 address = kPlanes[random() % 4] + (random() % 2 != 0 ? random() % kPlaneSize : kPlaneSize - 1);
    constexpr std::array kCommands = {0x4C, 0x6C, 0x68, 0x49, 0x46, 0x20, 0x78, 0xE0};
    switch (random() % 16) {
        case 0:
            return ioport_write8(0x60 + random() % 32, value % 2 != 0 ? value >> 1 : value >> 1 & 15);
        case 1:
            return ioport_write8(0xA0 + random() % 8 * 2, value);
        case 2:
            return ioport_write8(0xA2, kCommands[value % kCommands.size()]);
        case 3:
            for (u32 i = 0; i < value % 13; ++i) {
                ioport_write8(0xA0, random());
            }
            return;
        case 4:
            ioport_read8((value % 2 != 0 ? 0x60 : 0xA0) + random() % 8);
            return;
        case 5:
            return value % 8 == 0 ? switch_egc_on() : ioport_write8(0x4A0 + random() % 16, value >> 8);
        case 6:
        case 7:
        case 8:
            // The read fills the argument and so comes first: each pass tries both reading and
            // writing under whatever mode the ports have left.
            mem_write8(address, value + mem_read8(address));
            return;
        default:
            mem_write16(address, value + mem_read16(address));
    }
}

TEST(Gdc, ArbitraryTrafficStaysInVideoMemoryAndLeavesLoadableRecords) {
    Rig rig;
    machine_config.charger_level = 3;
    rig.power_on();
    rig.start_code(Bytes{0xEB, 0xFE});
    const auto fonts = [] { return Bytes(&guest_memory[kFontRom], &guest_memory[kSecondPage + kPlaneB]); };
    const Bytes before = fonts();
    std::mt19937 random(1);
    for (int frame = 0; frame < 100; ++frame) {
        for (int i = 0; i < 1000; ++i) {
            random_access(random);
            // Checked after each access, so a bad record stops the test at the access that made
            // it; the fixed seed brings the same one back.
            ASSERT_TRUE(is_loadable(gdc) && is_loadable(gdc_flags) && is_loadable(crtc) &&
                        is_loadable(grcg) && is_loadable(egc));
        }
        cpu.remaining_clocks = cpu.slice_clocks;  // the accesses took no time
        rig.run_frames(1);
    }
    EXPECT_TRUE(fonts() == before);
}

TEST(Gdc, DamagedRecordsAreRefused) {
    Rig rig;
    rig.power_on();
    // The record comes in by value, so the damage is done to a copy and each case starts from the
    // machine's own good one.
    const auto refused = [](auto record, auto damage) {
        damage(record);
        return !is_loadable(record);
    };
    EXPECT_TRUE(refused(gdc, [](auto& r) { r.graphic.fifo_count = 33; }));
    EXPECT_TRUE(refused(gdc, [](auto& r) { r.text.param_position = 0x37, r.text.params_expected = 2; }));
    EXPECT_TRUE(refused(gdc, [](auto& r) { r.line_clocks = 0; }));
    EXPECT_TRUE(refused(gdc, [](auto& r) { r.display_clocks = 0x80000000; }));
    // There are two access pages and four tiles, so 2 here and 4 below are the first numbers past
    // the end.
    EXPECT_TRUE(refused(gdc_flags, [](auto& r) { r.access_page = 2; }));
    EXPECT_TRUE(refused(grcg, [](auto& r) { r.tile_index = 4; }));
    EXPECT_TRUE(refused(egc, [](auto& r) { r.output_position = 544; }));
    EXPECT_TRUE(refused(egc, [](auto& r) { r.shift_a = 9; }));
}

}  // namespace
}  // namespace mge::test
