// A program of our own under the real DOS finds out what machine it runs on as games and applications do:
// the BIOS work area, the DIP and memory switches, the maker's notice in the ROM, the processor by its
// quirks, and the graphics chips by what they do to a VRAM access. On each model and setting it must find
// what that machine is, and the band that it then draws by the way it chose must be in the planes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/memory/memory.h"
#include "core/settings/config.h"
#include "support/dos_console.h"
#include "support/rig.h"
#include "support/stylus.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

class DosDetect : public DosTest {};

constexpr u32 kBandBytes = 16 * 80;

struct Machine {
    const char* what;
    const char* model;
    u32 base_clock;
    u32 multiple;
    u8 charger_level;
    bool color16;
    u8 ext_mb;
    std::array<u8, 3> dip;
};

// What the machine's firmware and chips show a program on the machine so set, worked out from the settings.
struct Expected {
    std::string work;
    std::string dip;
    std::string rom;
    std::string chips;
    std::string path;
    bool plane_e;
};

constexpr u8 kMemorySwitch3 = 0x04;  // 640 KB of main memory

Expected expected_for(const Machine& m, u8 memory_switch3 = kMemorySwitch3) {
    const bool v30 = (m.dip[2] & 0x80) != 0;
    const bool epson = std::string(m.model) == "EPSON";
    const bool sasi = (m.dip[1] & 0x20) != 0;
    const bool monitor_200 = (m.dip[0] & 0x01) != 0;
    const bool egc = m.charger_level >= 3;
    const bool grcg = m.charger_level >= 1;
    const unsigned ext = v30 ? 0 : std::min<unsigned>(m.ext_mb, 13);

    const unsigned w480 = (v30 ? 0x00 : 0x01) | (sasi ? 0x80 : 0);
    const unsigned w500 = 0x03;  // the 1 MB floppy interface
    const unsigned w501 = 0x20 | (m.base_clock == 1996800 ? 0x80 : 0) | (v30 ? 0x40 : 0) |
                          (memory_switch3 & 0x07);  // the size of main memory
    const unsigned w54c = 0x08 | (monitor_200 ? 0 : 0x40) | (m.color16 ? 0x04 : 0) |
                          ((m.dip[0] & 0x80) == 0 ? 0x01 : 0) | (grcg ? 0x02 : 0);
    // Where the switch allows the graphic GDC its fast clock, the 400-line graphics set at start use it.
    const bool fast_gdc = (m.dip[1] & 0x80) == 0;
    const unsigned w54d = (egc ? 0x58 : 0x18) | (fast_gdc ? 0x20 : 0) | (fast_gdc && !monitor_200 ? 0x04 : 0);
    const unsigned w401 = std::min(ext, 14u) * 8;

    Expected e;
    e.work = "WORK=" + hex(w480, 2) + " " + hex(w500, 2) + " " + hex(w501, 2) + " " + hex(w54c, 2) + " " +
             hex(w54d, 2) + " " + hex(w401, 2) + " ";
    // Port 33h: the null serial device's lines, and the monitor switch. Port 42h: a printer that is not busy,
    // the clock family, the plasma and graphics switches and the V30.
    const unsigned p42 = 0x84 | (m.base_clock == 1996800 ? 0x20 : 0) | ((m.dip[0] & 0x04) != 0 ? 0x10 : 0) |
                         ((m.dip[0] & 0x80) != 0 ? 0x08 : 0) | (v30 ? 0x02 : 0);
    e.dip = "DIP=" + hex(m.dip[1], 2) + " " + hex(0xF0 | (monitor_200 ? 0 : 0x08), 2) + " " + hex(p42, 2);
    e.rom = epson ? "ROM=0" : "ROM=1";
    e.chips = std::string("CHIPS=") + (grcg ? "1" : "0") + " " + (egc ? "1" : "0") + " " +
              (m.color16 ? "1" : "0") + " 1";
    e.path = egc ? "PATH=EGC" : grcg ? "PATH=GRCG" : "PATH=PLAIN";
    e.plane_e = (egc || grcg) && m.color16;
    return e;
}

bool all_of_band(u32 plane, u8 value) {
    const auto band = guest_area(plane, kBandBytes);
    return std::ranges::all_of(band, [value](u8 b) { return b == value; });
}

// The time-stamp counter runs at 307.2 kHz in both clock families.
double clocks_per_tick(const Machine& m) {
    return static_cast<double>(m.base_clock) * m.multiple / 307200;
}

// Each write to VRAM costs, on top of one to main memory, the wait that the settings give the display
// period: text, graphics, and graphics through the GRCG.
void expect_waits(const Machine& m, const std::string& line) {
    const std::array<u8, 6> waits = MachineConfig{}.vram_waits;
    std::vector<int> ticks;
    for (std::size_t at = line.find('='); at != std::string::npos; at = line.find(' ', at + 1)) {
        if (at + 1 < line.size()) {
            ticks.push_back(std::stoi(line.substr(at + 1)));
        }
    }
    const bool grcg = m.charger_level >= 1;
    ASSERT_EQ(ticks.size(), grcg ? 4u : 3u) << line;
    const std::array<int, 3> expected{waits[0], waits[2], waits[4]};
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        const double extra = (ticks[i] - ticks[0]) * clocks_per_tick(m) / 1000;
        EXPECT_NEAR(extra, expected[i - 1], 0.1) << line << ", run " << i;
    }
}

TEST_F(DosDetect, EachMachineIsFoundAsItIsAndTheGameDrawsByTheWayItChose) {
    const Machine machines[] = {
        {"as it comes", "VX", 2457600, 2, 2, true, 1, {0x3E, 0x73, 0x7B}},
        {"an EGC at 8 MHz with 4 MB", "VX", 1996800, 4, 3, true, 4, {0x3E, 0x73, 0x7B}},
        {"8 colours, no GRCG, 200 lines, slow GDC", "VM", 2457600, 1, 0, false, 0, {0xBF, 0xF3, 0x7B}},
        {"EPSON on its V30, the first GRCG", "EPSON", 1996800, 1, 1, true, 2, {0x3E, 0x73, 0xFB}},
        {"13 MB, no hard-disk interface", "VX", 2457600, 5, 3, true, 20, {0x3E, 0x53, 0x7B}},
    };
    for (const Machine& m : machines) {
        SCOPED_TRACE(m.what);
        Rig rig;
        machine_config.model.assign(m.model);
        machine_config.base_clock = m.base_clock;
        machine_config.multiple = m.multiple;
        machine_config.charger_level = m.charger_level;
        machine_config.color16 = m.color16;
        machine_config.ext_mb = m.ext_mb;
        machine_config.dip = m.dip;
        ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_detect", "DETECT"}}))) << screen_text();
        const std::string answer = run_command(rig, "DETECT", 15);
        const Expected e = expected_for(m);

        EXPECT_EQ(line_of(answer, "WORK=").substr(0, e.work.size()), e.work) << answer;
        EXPECT_EQ(line_of(answer, "DIP="), e.dip) << answer;
        EXPECT_EQ(line_of(answer, "MEMSW="), "MEMSW=48 05 04 00 01 00 00 6E") << answer;
        EXPECT_EQ(line_of(answer, "ROM="), e.rom) << answer;
        // An 80286 in real mode: FLAGS bits 12-15 stay clear, PUSH SP pushes SP as it was, a shift counts
        // only the low five bits of CL, AAD and AAM work in the base that they are given, and 0Fh FFh is an
        // invalid opcode. (The V30 switch changes no instruction.)
        EXPECT_THAT(line_of(answer, "CPU="), HasSubstr("CPU=0000 1 02 11 0101 1 ")) << answer;
        EXPECT_EQ(line_of(answer, "CHIPS="), e.chips) << answer;
        EXPECT_EQ(line_of(answer, "PATH="), e.path) << answer;
        expect_waits(m, line_of(answer, "WAITS="));

        const u8 e_plane = e.plane_e ? 0xFF : 0x00;
        EXPECT_TRUE(all_of_band(0xA8000, 0xFF)) << "plane B";
        EXPECT_TRUE(all_of_band(0xB0000, 0x00)) << "plane R";
        EXPECT_TRUE(all_of_band(0xB8000, 0x00)) << "plane G";
        EXPECT_TRUE(all_of_band(0xE0000, e_plane)) << "plane E";
        EXPECT_TRUE(all_of_band(kSecondPage + 0xA8000, 0x00)) << "plane B of page 1";
        EXPECT_TRUE(all_of_band(kSecondPage + 0xB0000, 0xFF)) << "plane R of page 1";
        EXPECT_TRUE(all_of_band(kSecondPage + 0xB8000, 0x00)) << "plane G of page 1";
        EXPECT_TRUE(all_of_band(kSecondPage + 0xE0000, e_plane)) << "plane E of page 1";
        EXPECT_THAT(run_command(rig, "VER"), HasSubstr("\nFreeCom version 0.87")) << screen_text();
    }
}

// A program that sets the memory switches, as the machine's own switch program does, changes memory switch 3
// only while port 68h permits it; the reset from the menu keeps what it wrote, and after it the BIOS tells
// programs the main memory that the switch now gives.
TEST_F(DosDetect, AMemorySwitchWrittenUnderDosHoldsAcrossTheReset) {
    const Machine machine{"as it comes", "VX", 2457600, 2, 2, true, 1, {0x3E, 0x73, 0x7B}};
    Rig rig;
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_setsw", "SETSW"}, {"dos_detect", "DETECT"}})))
        << screen_text();
    EXPECT_EQ(run_command(rig, "SETSW"), "\nSW3 LOCKED=04 WRITTEN=03\n") << screen_text();

    choose_menu(rig, {"Emulate", "Reset"});
    ASSERT_TRUE(rig.run_until(
        [] { return screen_text().find("AUTOEXEC reached") != std::string::npos && at_prompt(); }, 30))
        << screen_text();
    EXPECT_EQ(machine_config.memory_switches[2], 0x03);
    const std::string answer = run_command(rig, "DETECT", 15);
    const Expected e = expected_for(machine, 0x03);
    EXPECT_EQ(line_of(answer, "WORK=").substr(0, e.work.size()), e.work) << answer;
    EXPECT_EQ(line_of(answer, "MEMSW="), "MEMSW=48 05 03 00 01 00 00 6E") << answer;
}

}  // namespace
}  // namespace mge::test
