// The machine on each value of its settings, one at a time from the defaults, with the real DOS: it boots,
// writes, types and lists a file, keeps time, and a program of ours finds in the BIOS work area and the
// ports the machine that the setting makes; a reset back to the defaults and one to the setting again give
// each machine in turn, and a state file saved on the setting gives it back in a machine configured afresh.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "core/memory/memory.h"
#include "core/settings/config.h"
#include "core/settings/settings.h"
#include "machine/statefile/state_file.h"
#include "platform/memory/host.h"
#include "storage/disk_binding.h"
#include "support/dos_console.h"
#include "support/fat12.h"
#include "support/rig.h"
#include "support/stylus.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

// What MACHINE.COM finds on the real machine so set, worked out from the settings as the machine's manual
// gives them.
struct Report {
    std::string top;
    std::string work;
    std::string ports;
};

u8 board_identity(u8 board) {
    switch (board) {
        case 0x04:
        case 0x06:
        case 0x14:
            return 0x40;  // the 86, its extension off
        case 0x08:
            return 0x80;  // the 118
        default:
            return 0xFF;
    }
}

// The OPN's status at 188h: the BIOS arms both timers of a chip there, so both flags stand by the time
// DOS is up; nothing there reads FFh.
u8 status_at_188(const MachineConfig& c) {
    // The BIOS of a VX or later arms them, not that of a VM.
    const u8 armed =
        (settings_from_config(c).model & 0x3F) >= kModelVx && c.sound_board != 0x01 ? 0x03 : 0x00;
    switch (c.sound_board) {
        case 0x02:
            return (c.board26_jumpers & 0x10) == 0x10 ? armed : 0xFF;
        case 0x04:
        case 0x14:
            return (c.board86_jumpers & 0x01) == 0x01 ? armed : 0xFF;
        case 0x06:
        case 0x08:
            return armed;
        case 0x20:
        case 0x40:  // whose status shows its ADPCM unit ready as well
            return (c.speak_jumpers & 0x10) == 0x10 ? armed | 0x08 : 0xFF;
        case 0x01:
            return 0x00;  // the -14's channel mask
        default:
            return 0xFF;
    }
}

Report expected_report(const MachineConfig& c) {
    const bool v30 = (c.dip[2] & kDip3V30) != 0;
    const bool sasi = (c.dip[1] & kDip2HardDisk) != 0;
    const bool monitor_200 = (c.dip[0] & kDip1Lines200) != 0;
    const bool slow_base = c.base_clock < 2227200;
    const unsigned memory = (c.memory_switches[2] & 0x07) + 1;  // in 128 KB
    const unsigned ext = v30 ? 0 : std::min<unsigned>(c.ext_mb, 13);
    const bool fast_gdc = (c.dip[1] & kDip2SlowGdc) == 0;

    const unsigned w480 = (v30 ? 0x00 : 0x01) | (sasi ? 0x80 : 0);
    const unsigned w500 = 0x03;
    const unsigned w501 = 0x20 | (slow_base ? 0x80 : 0) | (v30 ? 0x40 : 0) | (memory - 1);
    const unsigned w401 = std::min(ext, 14u) * 8;
    const unsigned w594 = 0;
    const unsigned w54c = 0x08 | (monitor_200 ? 0 : 0x40) | (c.color16 ? 0x04 : 0) |
                          ((c.dip[0] & kDip1BasicGraphics) == 0 ? 0x01 : 0) |
                          (c.charger_level >= 1 ? 0x02 : 0);
    const unsigned w54d =
        (c.charger_level >= 3 ? 0x58 : 0x18) | (fast_gdc ? 0x20 : 0) | (fast_gdc && !monitor_200 ? 0x04 : 0);
    const unsigned w53c = monitor_200 ? 0 : 0x80;  // 80 columns of 25 rows, in the font of the monitor
    const unsigned w5ae = c.use_144_floppy ? 0x03 : 0x00;
    const unsigned w55c = 0x0003;  // the two drives on the 1 MB interface

    Report r;
    r.top = "TOP=" + hex(memory * 0x2000, 4);
    r.work = "WORK=" + hex(w480, 2) + " " + hex(w500, 2) + " " + hex(w501, 2) + " " + hex(w401, 2) + " " +
             hex(w594, 2) + " " + hex(w54c, 2) + " " + hex(w54d, 2) + " " + hex(w53c, 2) + " " +
             hex(w5ae, 2) + " " + hex(w55c, 4);
    r.ports = "PORTS=" + hex(c.dip[1], 2) + " " + hex(board_identity(c.sound_board), 2) + " " +
              hex(status_at_188(c), 2);
    return r;
}

// `switches`: the configuration whose DIP switches port 31h reads, live.
void expect_report(Rig& rig, const MachineConfig& as, const MachineConfig& switches) {
    const std::string answer = run_command(rig, "MACHINE", 15);
    MachineConfig seen = as;
    seen.dip[1] = switches.dip[1];
    const Report e = expected_report(as);
    const Report p = expected_report(seen);
    EXPECT_EQ(line_of(answer, "TOP="), e.top) << answer;
    EXPECT_EQ(line_of(answer, "WORK="), e.work) << answer;
    EXPECT_EQ(line_of(answer, "PORTS="), p.ports) << answer;
}

void expect_report(Rig& rig, const MachineConfig& as) {
    expect_report(rig, as, as);
}

// The extended memory that a memory manager's probe through the BIOS finds, as the BIOS gives its size.
void expect_extended_memory(Rig& rig, const MachineConfig& as) {
    const std::string units = std::to_string(settings_from_config(as).ext_mb * 8);
    EXPECT_THAT(run_command(rig, "XPROBE", 20), HasSubstr("\nEXT=" + units + " FOUND=" + units + "\n"))
        << screen_text();
}

// DOS's clock keeps the machine's seconds.
void expect_time_kept(Rig& rig) {
    const double dos_before = dos_time(rig);
    const double before = rig.seconds();
    rig.run_seconds(3);
    EXPECT_NEAR(dos_time(rig) - dos_before, rig.seconds() - before, 1.1) << screen_text();
}

bool dos_up() {
    return screen_text().find("AUTOEXEC reached") != std::string::npos && at_prompt();
}

// As the machine's switch program writes them, for the reset to keep.
void set_memory_switches(const std::array<u8, 8>& switches) {
    for (std::size_t i = 0; i < switches.size(); ++i) {
        guest_memory[kMemorySwitches + 4 * i] = switches[i];
    }
}

struct Setting {
    const char* name;
    std::function<void(MachineConfig&)> set;
};

class DosMatrix : public DosTest, public testing::WithParamInterface<Setting> {};

TEST_P(DosMatrix, BootsWorksAndReportsTheMachineAcrossResetsAndAStateFile) {
    Rig rig;
    machine_config.seek_sound = false;
    GetParam().set(machine_config);
    const MachineConfig set = machine_config;
    MachineConfig plain;
    plain.seek_sound = false;

    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_machine", "MACHINE"}, {"dos_xmem_probe", "XPROBE"}})))
        << screen_text();
    {
        SCOPED_TRACE("at power-on");
        expect_report(rig, set);
    }

    // The disk, the screen and the clock.
    run_command(rig, "ECHO matrix > A:\\M.TXT");
    EXPECT_THAT(run_command(rig, "TYPE A:\\M.TXT"), HasSubstr("\nmatrix\n")) << screen_text();
    EXPECT_THAT(run_command(rig, "DIR A:\\M.TXT"), HasSubstr("M        TXT")) << screen_text();
    EXPECT_EQ(fat12_root_file(read_file(rig.dir / kDosFloppy), "M.TXT"),
              (Bytes{'m', 'a', 't', 'r', 'i', 'x', ' ', '\r', '\n'}));
    expect_extended_memory(rig, set);
    expect_time_kept(rig);

    // Back to the defaults at a reset, and to the setting again at the next.
    for (const MachineConfig* config : std::array<const MachineConfig*, 2>{&plain, &set}) {
        machine_config = *config;
        set_memory_switches(config->memory_switches);
        choose_menu(rig, {"Emulate", "Reset"});
        SCOPED_TRACE(config == &plain ? "reset to the defaults" : "reset to the setting again");
        ASSERT_TRUE(rig.run_until(dos_up, 30)) << screen_text();
        expect_report(rig, *config);
    }

    // Saved on the setting, loaded into a machine that was started on the defaults.
    const std::string state = internal_path(rig.dir / "matrix.sav");
    ASSERT_TRUE(snap_save(state));
    rig.power_off();
    machine_config = plain;
    rig.power_on();
    ASSERT_EQ(snap_load(state), kSnapOk);
    rig.run_frames(10);
    SCOPED_TRACE("from the state file");
    // The DIP switches are the user's, not the state's: port 31h reads them as the configuration stands.
    expect_report(rig, set, plain);
    expect_extended_memory(rig, set);
    expect_time_kept(rig);
    EXPECT_THAT(run_command(rig, "TYPE A:\\M.TXT"), HasSubstr("\nmatrix\n")) << screen_text();
}

// clang-format off
const Setting kSettings[] = {
    {"Defaults", [](MachineConfig&) {}},
    {"Base2MHz", [](MachineConfig& c) { c.base_clock = kBaseClock2MHz; }},
    {"BaseZero", [](MachineConfig& c) { c.base_clock = 0; }},
    {"BaseOdd", [](MachineConfig& c) { c.base_clock = 2227200; }},
    {"Multiple0", [](MachineConfig& c) { c.multiple = 0; }},
    {"Multiple1", [](MachineConfig& c) { c.multiple = 1; }},
    {"Multiple32", [](MachineConfig& c) { c.multiple = 32; }},
    {"Multiple40", [](MachineConfig& c) { c.multiple = 40; }},
    {"Base2MHzMultiple32", [](MachineConfig& c) { c.base_clock = kBaseClock2MHz; c.multiple = 32; }},
    {"V30", [](MachineConfig& c) { c.dip[2] |= kDip3V30; }},
    {"Monitor200", [](MachineConfig& c) { c.dip[0] |= kDip1Lines200; }},
    {"NoPlasma", [](MachineConfig& c) { c.dip[0] |= kDip1NoPlasma; }},
    {"BasicGraphics", [](MachineConfig& c) { c.dip[0] |= kDip1BasicGraphics; }},
    {"NoHardDiskInterface", [](MachineConfig& c) { c.dip[1] &= ~kDip2HardDisk; }},
    {"SlowGdc", [](MachineConfig& c) { c.dip[1] |= kDip2SlowGdc; }},
    {"Memory512K", [](MachineConfig& c) { c.memory_switches[2] = 0x03; }},
    {"Memory384K", [](MachineConfig& c) { c.memory_switches[2] = 0x02; }},
    {"NoExtendedMemory", [](MachineConfig& c) { c.ext_mb = 0; }},
    {"Extended4MB", [](MachineConfig& c) { c.ext_mb = 4; }},
    {"Extended13MB", [](MachineConfig& c) { c.ext_mb = 13; }},
    {"Extended255MB", [](MachineConfig& c) { c.ext_mb = 255; }},
    {"NoTestFirmware", [](MachineConfig& c) { c.run_test_firmware = false; }},
    {"Beeper", [](MachineConfig& c) { c.sound_board = 0x00; }},
    {"Board14", [](MachineConfig& c) { c.sound_board = 0x01; }},
    {"Board26K", [](MachineConfig& c) { c.sound_board = 0x02; }},
    {"Board26KAt088", [](MachineConfig& c) { c.sound_board = 0x02; c.board26_jumpers = 0x00; }},
    {"Board86At288", [](MachineConfig& c) { c.board86_jumpers = 0x76; }},
    {"Board26KAnd86", [](MachineConfig& c) { c.sound_board = 0x06; }},
    {"Board118", [](MachineConfig& c) { c.sound_board = 0x08; }},
    {"Board86Adpcm", [](MachineConfig& c) { c.sound_board = 0x14; }},
    {"SpeakBoard", [](MachineConfig& c) { c.sound_board = 0x20; c.speak_jumpers = 0x00; }},
    {"SparkBoard", [](MachineConfig& c) { c.sound_board = 0x40; }},
    {"Amd98", [](MachineConfig& c) { c.sound_board = 0x80; }},
    {"BoardUnknown", [](MachineConfig& c) { c.sound_board = 0x10; }},
    {"MpuAtC0D0", [](MachineConfig& c) { c.mpu_jumpers = 0x00; }},
    {"Vm", [](MachineConfig& c) { c.model.assign("VM"); }},
    {"Epson", [](MachineConfig& c) { c.model.assign("EPSON"); }},
    {"Upd72020", [](MachineConfig& c) { c.upd72020 = true; }},
    {"NoGrcg", [](MachineConfig& c) { c.charger_level = 0; }},
    {"FirstGrcg", [](MachineConfig& c) { c.charger_level = 1; }},
    {"Egc", [](MachineConfig& c) { c.charger_level = 3; }},
    {"EightColours", [](MachineConfig& c) { c.color16 = false; }},
    {"RealPalette", [](MachineConfig& c) { c.real_palette = true; c.real_palette_timing = 0; }},
    {"SkipLine", [](MachineConfig& c) { c.skip_line = true; c.skip_line_light = 0; }},
    {"LcdReversedGreys", [](MachineConfig& c) { c.lcd_mode = kLcdGreys | kLcdReversed; }},
    {"RenderAtEndOfRetrace", [](MachineConfig& c) { c.display_sync = false; }},
    {"NoVramWaits", [](MachineConfig& c) { c.vram_waits = {0, 0, 0, 0, 0, 0}; }},
    {"LongVramWaits", [](MachineConfig& c) { c.vram_waits = {255, 255, 255, 255, 255, 255}; }},
    {"NoSound", [](MachineConfig& c) { c.sample_rate = 0; }},
    {"Sound11025", [](MachineConfig& c) { c.sample_rate = 11025; }},
    {"Sound44100", [](MachineConfig& c) { c.sample_rate = 44100; c.latency_ms = 0; }},
    {"Floppy144", [](MachineConfig& c) { c.use_144_floppy = true; }},
    {"SeekSound", [](MachineConfig& c) { c.seek_sound = true; c.seek_volume = 255; }},
    {"Serial9861", [](MachineConfig& c) { c.pc9861_enabled = true; }},
    {"V30At8MHz", [](MachineConfig& c) { c.dip[2] |= kDip3V30; c.base_clock = kBaseClock2MHz; c.multiple = 1; }},
    {"HardDiskFileWithoutInterface", [](MachineConfig& c) {
        c.dip[1] &= ~kDip2HardDisk; c.hard_disks[0].assign("missing.thd"); }},
    {"MissingFontFile", [](MachineConfig& c) { c.font_file.assign("nowhere/font.bmp"); }},
    {"MissingSupportFolder", [](MachineConfig& c) { c.support_dir.assign("nowhere"); }},
    {"SampleRateUnusable", [](MachineConfig& c) { c.sample_rate = 12345; c.latency_ms = 65535; }},
    {"PrinterDac", [](MachineConfig&) { host_config.printer_sound = true; }},
    {"Beep0", [](MachineConfig& c) { c.beep_volume = 0; }},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(OneSettingAtATime, DosMatrix, testing::ValuesIn(kSettings),
                         [](const testing::TestParamInfo<Setting>& info) { return info.param.name; });

// Each model with each sound board fitted, with each size of main and of extended memory, on the V30, with a
// 200-line monitor and in the other clock family: the DOS boots, copies a file to an empty floppy in B: and
// types it from there, and the program finds the machine that the settings make.
class DosModels : public DosTest, public testing::WithParamInterface<const char*> {};

TEST_P(DosModels, BootCopyToDriveBAndReportWithEveryBoardMemorySizeAndSwitch) {
    std::vector<std::function<void(MachineConfig&)>> variants;
    for (const u32 board : {0x00, 0x01, 0x02, 0x04, 0x06, 0x08, 0x14, 0x20, 0x40, 0x80}) {
        variants.emplace_back([board](MachineConfig& c) { c.sound_board = board; });
    }
    // And the switches and clocks that the model's own detection reads beside its memory.
    variants.emplace_back([](MachineConfig& c) { c.dip[2] |= kDip3V30; });
    variants.emplace_back([](MachineConfig& c) { c.dip[0] |= kDip1Lines200; });
    variants.emplace_back([](MachineConfig& c) {
        c.base_clock = kBaseClock2MHz;
        c.multiple = 4;
    });
    for (const u8 memory_switch3 : {0x02, 0x03, 0x04}) {
        for (const u8 ext_mb : {0, 1, 13}) {
            variants.emplace_back([=](MachineConfig& c) {
                c.memory_switches[2] = memory_switch3;
                c.ext_mb = ext_mb;
            });
        }
    }
    Fat12Format format = floppy_format(kFloppy2HD, 1, 192, 0xFE, 2);
    format.label = "SECOND";
    const Bytes floppy = dos_floppy_with({{"dos_machine", "MACHINE"}, {"dos_xmem_probe", "XPROBE"}});

    for (const auto& variant : variants) {
        Rig rig;
        machine_config.seek_sound = false;
        machine_config.model.assign(GetParam());
        variant(machine_config);
        const MachineConfig set = machine_config;
        SCOPED_TRACE("board " + hex(set.sound_board, 2) + ", memory switch 3 " +
                     hex(set.memory_switches[2], 2) + ", " + std::to_string(set.ext_mb) +
                     " MB extended, DIP switches " + hex(set.dip[0], 2) + " " + hex(set.dip[2], 2) +
                     ", base clock " + std::to_string(set.base_clock));
        ASSERT_TRUE(boot_dos(rig, floppy)) << screen_text();
        diskbind_insert_fdd(1, rig.dir.put("b.hdm", fat12_empty_volume(format)));

        expect_report(rig, set);
        expect_extended_memory(rig, set);
        run_command(rig, "ECHO models > A:\\M.TXT");
        EXPECT_THAT(run_command(rig, "COPY A:\\M.TXT B:\\", 20), HasSubstr("=>> B:\\M.TXT")) << screen_text();
        EXPECT_THAT(run_command(rig, "TYPE B:\\M.TXT"), HasSubstr("\nmodels\n")) << screen_text();
        EXPECT_THAT(run_command(rig, "DIR B:"), HasSubstr("M        TXT")) << screen_text();
        EXPECT_EQ(fat12_root_file(read_file(rig.dir / "b.hdm"), "M.TXT"),
                  (Bytes{'m', 'o', 'd', 'e', 'l', 's', ' ', '\r', '\n'}));
    }
}

INSTANTIATE_TEST_SUITE_P(EachModel, DosModels, testing::Values("VM", "VX", "EPSON"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

}  // namespace
}  // namespace mge::test
