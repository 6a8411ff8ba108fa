// Two things that only a program of the emulator's own or a saved session reaches, under a real DOS: the
// emulator's control port, driven by a utility, across resets and state files and up to the end of the real
// program; and a CD-ROM device that a state file names, as the hard-disk BIOS answers for it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "core/memory/memory.h"
#include "core/settings/config.h"
#include "core/settings/settings.h"
#include "machine/statefile/state_file.h"
#include "storage/disk_binding.h"
#include "storage/sxsi.h"
#include "support/dos_console.h"
#include "support/fat12.h"
#include "support/program.h"
#include "support/rig.h"
#include "support/state_image.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

class DosControlPort : public DosTest {};

struct Setting {
    u32 base_clock;
    u32 multiple;  // as configured
    bool v30;
};

// The line that MGECTL prints, worked out from the setting.
std::string expected_line(const Setting& s) {
    const u32 multiple = std::min<u32>(s.multiple, 32);
    const std::string cpu = s.v30 ? "V30" : "80286";
    const std::string clock = std::to_string((s.base_clock * multiple + 500'000) / 1'000'000) + "MHz";
    const std::string mult = std::to_string(multiple);
    const std::string padded = (cpu + "..").substr(0, 5);
    return "[MGE][C][" + cpu + "][" + clock + "][" + mult + "][" + cpu + "][][][" + cpu + "][" + clock +
           "][" + mult + "][MGE]\nHALF=" + clock.substr(0, 2) + "|MGE INS=" + padded + " END=0 OTHER=[]";
}

void configure(const Setting& s) {
    machine_config.base_clock = s.base_clock;
    machine_config.multiple = s.multiple;
    machine_config.dip[2] = s.v30 ? machine_config.dip[2] | kDip3V30 : machine_config.dip[2] & ~kDip3V30;
}

constexpr u32 kSwitch7 = kMemorySwitches + 6 * kMemorySwitchStride;

// A utility asks who runs it, and the processor, clock and multiple, with the commands among other bytes, a
// reply read halfway and replaced, the string instructions and the neighbouring ports. Then it restarts the
// machine with a memory switch changed, on another setting: DOS comes up again, the switch kept, and the
// answers follow the new setting.
TEST_F(DosControlPort, AnswersOnEverySettingAndRestartsTheMachine) {
    const Setting settings[] = {
        {kBaseClock2_5MHz, 4, false},  {kBaseClock2MHz, 4, false}, {kBaseClock2_5MHz, 5, true},
        {kBaseClock2_5MHz, 40, false}, {kBaseClock2MHz, 1, false},
    };
    Rig rig;
    configure(settings[0]);
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_ctlport", "MGECTL"}}))) << screen_text();
    for (const Setting& setting : settings) {
        SCOPED_TRACE(expected_line(setting));
        if (&setting != &settings[0]) {
            configure(setting);
            machine_config.memory_switches[6] = 0;
            type_line(rig, "MGECTL H");
            // The reset clears the screen before the frame that would show the program's last line.
            ASSERT_TRUE(rig.run_until(
                [] { return screen_text().find("MGECTL H") == std::string::npos && at_prompt(); }, 30))
                << screen_text();
            EXPECT_EQ(machine_config.memory_switches[6], 0x5A);
            EXPECT_EQ(mem_read8(kSwitch7), 0x5A);
        }
        EXPECT_THAT(run_command(rig, "MGECTL", 15), HasSubstr(expected_line(setting))) << screen_text();
    }
}

// A state file taken while a command is half sent, and one while its reply is half read: the machine started
// afresh from each goes on with the command and the reply ("10MHz", of which "10" was read).
TEST_F(DosControlPort, StateFilesKeepAHalfSentCommandAndAHalfReadReply) {
    Rig rig;
    machine_config.multiple = 4;
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_ctlport", "MGECTL"}}))) << screen_text();
    type_line(rig, "MGECTL S");
    const std::string state = internal_path(rig.dir / "ctl.sav");
    for (const char* stage : {"SENT", "READ"}) {
        SCOPED_TRACE(stage);
        ASSERT_TRUE(rig.run_until([&] { return screen_text().find(stage) != std::string::npos; }, 5))
            << screen_text();
        rig.run_frames(5);
        ASSERT_TRUE(snap_save(state));
        rig.power_off();
        rig.power_on();
        ASSERT_EQ(snap_load(state), kSnapOk);
        rig.run_frames(5);
        press(rig, strokes_for("").back());
    }
    ASSERT_TRUE(rig.run_until(at_prompt, 5)) << screen_text();
    EXPECT_THAT(screen_text(), HasSubstr("REST=[MHz]"));
}

// The guest powers off while the real program runs it, from a session that the program resumes: the program
// ends in its orderly way, and the floppy holds what DOS wrote just before and all that it held.
TEST_F(DosControlPort, PowerOffEndsTheRealProgramWithTheFloppyWhole) {
    Program program;
    program.configure("e_resume = true\ns_NOWAIT = true");
    const std::filesystem::path disk = program.dir / "dos.hdm";
    const Bytes floppy = dos_floppy_with({{"dos_ctlport", "MGECTL"}});
    write_file(disk, floppy);
    {
        Rig rig;
        rig.power_on();
        diskbind_insert_fdd(0, internal_path(disk));
        ASSERT_TRUE(rig.run_until(at_prompt, 30)) << screen_text();
        type_line(rig, "MGECTL P");
        ASSERT_TRUE(rig.run_until([] { return screen_text().find("WAITING") != std::string::npos; }, 5));
        ASSERT_TRUE(snap_save(internal_path(program.dir / "MarigoldEngineCE.sav")));
    }
    ASSERT_EQ(read_file(disk), floppy) << "the rig wrote the floppy";

    const XServer x;
    Process& process = program.start(x.environment());
    ASSERT_EQ(process.wait(), 0) << program.output();

    const Bytes image = read_file(disk);
    Bytes expected(4096);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        expected[i] = static_cast<u8>(i % 251);
    }
    const auto written = fat12_root_file(image, "POWER.TXT");
    ASSERT_TRUE(written.has_value()) << program.output();
    EXPECT_TRUE(*written == expected);
    for (const char* name : {"KERNEL.SYS", "COMMAND.COM", "CONFIG.SYS", "AUTOEXEC.BAT", "MGECTL.COM"}) {
        EXPECT_TRUE(fat12_root_file(image, name) == fat12_root_file(floppy, name)) << name;
    }
}

class DosCdImage : public DosTest {};

// The section of a state file that names the machine's disks, naming a CD-ROM as device 0.
Bytes cd_section(const std::string& path) {
    Bytes section(12 + 276);
    section[0] = static_cast<u8>(SxsiDeviceKind::CdRom);
    std::copy(path.begin(), path.end(), section.begin() + 12);
    return section;
}

std::string repeated(std::string_view line, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += line;
    }
    return text;
}

// A session saved under DOS, its state file made to name a CD image as the first device, loaded into a
// machine started afresh; then a utility senses units 80h and 81h and reads from them. An image that is there
// and holds together is connected, with its tracks as the cue sheet lists them, and reads its data sectors at
// the device; the hard-disk BIOS senses it as a drive of no standard type with sectors of 2048 bytes, and
// refuses to move sectors of that size. An image that is not there or does not hold together leaves the
// device empty, and the BIOS answers for it as for a unit without a disk: not ready.
TEST_F(DosCdImage, AnImageThatAStateFileNamesIsConnectedOnlyWhenItHoldsTogether) {
    Rig rig;
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_hdsense", "HDSENSE"}}))) << screen_text();
    const std::string state = internal_path(rig.dir / "cd.sav");
    ASSERT_TRUE(snap_save(state));
    const Bytes saved = read_file(rig.dir / "cd.sav");

    const Bytes iso = make_iso(20);
    rig.dir.put("disc.iso", iso);
    rig.dir.put("disc.bin", make_raw_cd(20));
    rig.dir.put("cut.bin", slice(make_raw_cd(20), 0, 2352 * 20 - 1));
    Bytes long_iso = iso;
    long_iso.resize(iso.size() + 100);
    rig.dir.put("long.iso", long_iso);
    rig.dir.put("junk.bin", Bytes(2352 * 20, 0x55));
    const std::string tracks = make_cue("disc.bin");
    const struct {
        const char* name;
        std::string cue;  // empty: the image itself
        u32 track_count;  // 0: refused
        u8 media_type;
    } cases[] = {
        {"disc.iso", "", 1, 0x10},
        {"disc.bin", "", 1, 0x10},
        {"tracks.cue", tracks, 3, 0x30},
        {"many.cue", tracks + repeated("  TRACK 03 AUDIO\r\n    INDEX 01 02:00:00\r\n", 120), 99, 0x30},
        {"order.cue",
         tracks + "    INDEX 01 00:30:00\r\n    INDEX 01 00:30:00\r\n  TRACK 01 MODE1/2352\r\n"
                  "    INDEX 01 99:99:99\r\n",
         6, 0x30},
        {"data.cue", "FILE disc.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n", 1, 0x10},
        {"cut.bin", "", 0, 0},
        {"long.iso", "", 0, 0},
        {"junk.bin", "", 0, 0},
        {"missing.iso", "", 0, 0},
        {"gone.cue", make_cue("gone.bin"), 0, 0},
        {"nofile.cue", "TRACK 01 MODE1/2352\r\nINDEX 01 00:00:00\r\n", 0, 0},
        {"truncated.cue", tracks.substr(0, 10), 0, 0},
        {"cutimage.cue", make_cue("cut.bin"), 0, 0},
        {"binary.cue", std::string(3000, '\xFF') + "\0\0FILE", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.cue.empty()) {
            rig.dir.put(c.name, bytes_of_text(c.cue));
        }
        StateImage image(saved);
        image["SXSI"] = cd_section(internal_path(rig.dir / c.name));
        write_file(rig.dir / "cd.sav", image.bytes());
        rig.power_off();
        rig.power_on();
        ASSERT_EQ(snap_load(state), kSnapOk);
        rig.run_frames(5);

        const SxsiDevice& device = *sxsi_get_device(0);
        EXPECT_EQ(device.kind, SxsiDeviceKind::CdRom);
        EXPECT_EQ(device.connected, c.track_count != 0);
        const std::string answer = run_command(rig, "HDSENSE");
        EXPECT_THAT(answer, HasSubstr("DA=81 ST=60\n")) << screen_text();
        if (c.track_count == 0) {
            EXPECT_THAT(answer, HasSubstr("DA=80 ST=60\n")) << screen_text();
            continue;
        }
        ASSERT_TRUE(device.cd != nullptr);
        EXPECT_EQ(device.cd->track_count, c.track_count);
        EXPECT_EQ(device.cd->tracks[c.track_count], (CdTrackEntry{0x10, 0xAA, 20}));
        EXPECT_EQ(device.geometry.media_type, c.media_type);
        Bytes data(3 * 2048);
        EXPECT_EQ(sxsi_read_sectors(0, 16, data), DiskStatus::Ok);
        EXPECT_EQ(data, slice(iso, 16 * 2048, 3 * 2048));
        EXPECT_EQ(sxsi_read_sectors(0, 18, data), DiskStatus::BadAddress) << "past the end of the image";
        EXPECT_THAT(answer, HasSubstr("DA=80 ST=0F SIZE=2048 CYL=0 HEADS=1 SECS=1\nLAST=D0 "))
            << screen_text();
        EXPECT_THAT(answer, testing::ContainsRegex("NUM=D0 .*SPAN=D0 .*PAST=D0 .*OVER=D0")) << screen_text();
    }
}

}  // namespace
}  // namespace mge::test
