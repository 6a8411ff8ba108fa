// The records' checks from both sides: they accept whatever a guest can bring about, and whatever they accept
// can run. These tests say most under the sanitizers.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "base/host_file.h"
#include "core/cpu/cpu.h"
#include "core/iobus/iobus.h"
#include "core/memory/memory.h"
#include "devices/key_state.h"
#include "machine/machine.h"
#include "state_rig.h"
#include "video/render/present.h"

namespace mge::test {
namespace {

// The first port of a device, and how many follow it at every second address.
struct PortRow {
    Port first;
    unsigned count;
};

constexpr PortRow kPortRows[] = {
    {0x00, 8},   {0x01, 24},  {0x20, 1},   {0x30, 2},   {0x31, 4},  {0x41, 2},  {0x50, 8},  {0x60, 8},
    {0x70, 8},   {0x71, 4},   {0x88, 4},   {0x90, 3},   {0x92, 1},  {0xA0, 8},  {0xA0, 2},  {0xA1, 5},
    {0xBE, 1},   {0xC8, 3},   {0xD8, 4},   {0xD9, 2},   {0xF0, 2},  {0x188, 4}, {0x439, 4}, {0x4A0, 8},
    {0x4A1, 8},  {0x588, 4},  {0x7EF, 1},  {0x8E1, 5},  {0xC07, 1}, {0xF40, 4}, {0xF45, 2}, {0x7FD9, 4},
    {0xA460, 8}, {0xBFDB, 1}, {0xE0D0, 2}, {0xE0D0, 1},
};

// Ports, the glyph window and the graphics planes.
void random_traffic(std::mt19937& random, int accesses) {
    for (int i = 0; i < accesses; ++i) {
        const PortRow row = kPortRows[random() % std::size(kPortRows)];
        const Port port = row.first + 2 * (random() % row.count);
        // Register numbers and mode switches are mostly small.
        ioport_write8(port, random() % (random() % 3 == 0 ? 0x12 : 0x100));
        if (random() % 4 == 0) {
            ioport_read8(port);
            const u32 address = kTextVram + random() % (kRomArea - kTextVram);
            mem_write16(address ^ 0x1000, mem_read16(address));
        }
    }
}

class StateChecks : public testing::TestWithParam<MachineKind> {};

TEST_P(StateChecks, WhateverAGuestBringsAboutIsLoadedAsItWasSaved) {
    // A load asks for a redraw and works out the display's timing, the MIDI clock and the beeper's step.
    const std::set<std::string> derived{"GDC1", "GDC2", "CGWINDOW", "TEXTRAM", "MPU98II", "BEEP"};
    std::mt19937 random(static_cast<u32>(GetParam().board));
    StateRig rig(GetParam());
    machine_config.seek_sound = false;
    for (const u32 multiple : {1, 32}) {
        machine_config.multiple = multiple;
        rig.start_busy_guest();
        for (int round = 0; round < 40; ++round) {
            random_traffic(random, 400);
            keys_host_key(random());
            if (round % 10 == 9) {
                Bytes code(256);
                std::ranges::generate(code, random);
                rig.start_code(code);
            }
            rig.run_frames(1);
            const StateImage saved = rig.save();
            ASSERT_EQ(rig.load(), kSnapOk) << "multiple " << multiple << ", round " << round;
            StateImage again = rig.save();
            for (const StateImage::Section& section : saved.sections) {
                EXPECT_TRUE(derived.contains(section.name) || again[section.name] == section.data)
                    << section.name << ", multiple " << multiple << ", round " << round;
            }
        }
    }
}

// Where a section has more than plain memory, buffers or register images.
std::vector<std::size_t> field_offsets(const StateImage::Section& section) {
    std::vector<std::size_t> offsets;
    const auto add = [&](std::size_t from, std::size_t count) {
        for (std::size_t i = from; i < std::min(from + count, section.data.size()); ++i) {
            offsets.push_back(i);
        }
    };
    if (section.name == "GDC1") {
        for (const std::size_t unit : {0x000, 0x148}) {
            add(unit, 0x38);
            add(unit + 0x13C, 0x0C);
        }
        add(0x290, 0x70);
    } else if (section.name == "MPU98II") {
        add(0, 48);
        add(176, 12);
        add(700, 100);
    } else if (section.name == "FMBOARD") {
        add(0, 28);
        add(1052, 120);
        add(1084 + 262228, 88);
    } else if (section.name == "FDD") {
        add(0, 4);
        add(256, 24);
    } else {
        add(0, section.name == "EVENT" ? 400 : section.data.size() < 200 ? 200 : 96);
    }
    return offsets;
}

// Loads the state with one byte changed, and then either runs it or starts afresh, as the front end does.
// A crash or a hang is the failure. Returns whether it was loaded.
bool try_damaged(StateRig& rig, const Bytes& intact, std::size_t offset, u8 value) {
    const HostFile file = hf_open(rig.state_path);
    hf_write_at(file, offset, {&value, 1});
    const bool loaded = (rig.check() & ~kSnapImageChanged) == 0 && rig.load() == kSnapOk;
    hf_write_at(file, offset, {&intact[offset], 1});
    if (loaded) {
        std::mt19937 random(offset);
        present_repaint_all();
        machine_run_frame(true);
        random_traffic(random, 150);
        machine_run_frame(false);
    } else {
        machine_reset();
    }
    return loaded;
}

TEST_P(StateChecks, ADamagedFieldIsRefusedOrHarmless) {
    const bool whole_file = GetParam().board == Board::Board86Adpcm;  // the others differ in one section
    StateRig rig(GetParam());
    machine_config.multiple = 1;
    rig.start_busy_guest();
    rig.run_frames(5);
    const StateImage image = rig.save();
    const Bytes intact = read_file(rig.state_file);

    std::array<int, 2> outcomes{};
    for (const StateImage::Section& section : image.sections) {
        if (!whole_file && section.name != "FMBOARD") {
            continue;
        }
        std::vector<std::size_t> offsets{section.offset - 16, section.offset - 6, section.offset - 4,
                                         section.offset - 3, section.offset - 1};
        for (const std::size_t field : field_offsets(section)) {
            offsets.push_back(section.offset + field);
        }
        for (const std::size_t offset : offsets) {
            for (const u8 value : std::set<u8>{0x00, 0x7F, 0x80, 0xFF}) {
                // The middle two make the extremes of a signed word.
                if (value != intact[offset] && (value == 0x00 || value == 0xFF || offset % 4 == 3)) {
                    ++outcomes[try_damaged(rig, intact, offset, value) ? 1 : 0];
                }
            }
        }
    }
    EXPECT_GT(outcomes[0], 0) << "refused";
    EXPECT_GT(outcomes[1], 0) << "loaded";
}

INSTANTIATE_TEST_SUITE_P(Machines, StateChecks, testing::ValuesIn(kMachineKinds),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace mge::test
