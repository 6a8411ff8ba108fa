// The machine restarted while DOS programs keep it busy: by the guest through port F0h with the system port
// saying a cold start, and by the user from the menu while a driver plays, while DOS writes a floppy or a
// hard disk and while a key is held. DOS must come up as it does from power-on, with nothing of the old state
// left over that it or the next program would meet, and with the files that were not being written whole.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/memory/memory.h"
#include "core/settings/config.h"
#include "devices/mouse.h"
#include "devices/pic.h"
#include "devices/pit.h"
#include "devices/system_port.h"
#include "firmware/work_area.h"
#include "sound/boards/opn_timers.h"
#include "sound/boards/sound_board.h"
#include "storage/fdc.h"
#include "support/dos_console.h"
#include "support/fat12.h"
#include "support/rig.h"
#include "support/stylus.h"
#include "video/crtc.h"
#include "video/egc/egc.h"
#include "video/gdc/gdc.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

class DosReset : public DosTest {};

// What the devices keep across a processor reset unless the firmware sets it, as DOS has it at its prompt:
// port C of the system port holds the beeper's gate.
struct Kept {
    u8 system_port_c;
    u8 grcg_mode;
    u8 mode2;
    FdcPhase fdc_phase;
    u8 fdc_main_status;

    bool operator==(const Kept&) const = default;
};

Kept kept() {
    return {sysport_port_c, grcg.mode, gdc.mode2, fdc.phase, fdc.main_status};
}

std::string describe(const Kept& k) {
    char text[160];
    std::snprintf(text, sizeof text, "port C %02X, GRCG %02X, mode2 %02X, FDC phase %u status %02X",
                  k.system_port_c, k.grcg_mode, k.mode2, static_cast<unsigned>(k.fdc_phase),
                  k.fdc_main_status);
    return text;
}

TEST_F(DosReset, AColdRestartThroughPortF0hBootsDosAsFromPowerOn) {
    Rig rig;
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_reset", "RESETME"}}))) << screen_text();
    const Kept at_power_on = kept();

    type_line(rig, "RESETME");
    // The program prints and restarts the machine within a frame: the prompt comes back on a screen that
    // no longer shows the command.
    ASSERT_TRUE(
        rig.run_until([] { return screen_text().find("RESETME") == std::string::npos && at_prompt(); }, 15))
        << screen_text();
    EXPECT_THAT(screen_text(), HasSubstr("AUTOEXEC reached")) << screen_text();

    EXPECT_EQ(describe(kept()), describe(at_power_on));

    EXPECT_THAT(run_command(rig, "VER"), HasSubstr("\nFreeCom version 0.87")) << screen_text();
    run_command(rig, "ECHO after > A:\\R.TXT");
    const auto written = fat12_root_file(read_file(rig.dir / kDosFloppy), "R.TXT");
    ASSERT_TRUE(written.has_value()) << screen_text();
    EXPECT_EQ(std::string(written->begin(), written->end()), "after \r\n");
}

// What a program may have changed in the devices and the firmware at their power-on state, read at DOS's
// prompt: the interrupt controllers, the timer's counters, the board's timers, the mouse's interface, the
// graphics chips and the screen's modes.
std::string devices_at_prompt() {
    char text[512];
    const auto& c = pit.counters;
    std::snprintf(text, sizeof text,
                  "PIC mask %02X %02X service %02X %02X; PIT %02X:%04X %02X:%04X %02X:%04X; OPN timers "
                  "control %02X status %02X; mouse C %02X mode %02X rate %u; GRCG %02X; EGC %04X %04X %04X "
                  "%04X %04X; GDC mode1 %02X mode2 %02X analog %X display %02X pages %u %u; port C %02X",
                  pic.master.imr, pic.slave.imr, pic.master.isr, pic.slave.isr, c[0].ctrl, c[0].count,
                  c[1].ctrl, c[1].count, c[2].ctrl, c[2].count, opn_timers.control, opn_timers.status,
                  mouse.port_c, mouse.control, mouse.rate, grcg.mode, egc.access, egc.fgbg, egc.ope, egc.mask,
                  egc.shift, gdc.mode1, gdc.mode2, static_cast<unsigned>(gdc.analog_mode), gdc.display_mode,
                  gdc_flags.access_page, gdc_flags.display_page, sysport_port_c);
    return text;
}

void reset_from_the_menu(Rig& rig) {
    choose_menu(rig, {"Emulate", "Reset"});
}

// The prompt comes back after a reset: the reset blanks the screen, and DOS boots again.
bool boots_again(Rig& rig, double max_seconds = 20) {
    return rig.run_until(
        [] { return screen_text().find("AUTOEXEC reached") != std::string::npos && at_prompt(); },
        max_seconds);
}

class DosMenuReset : public DosTest {
protected:
    // Boots the DOS with the programs and keeps what the devices are at its first prompt.
    void boot(std::initializer_list<DosProgram> programs, const DosHardDisk* hard_disk = nullptr) {
        if (hard_disk != nullptr) {
            attach_hard_disk(rig, *hard_disk);
        }
        machine_config.sound_board = static_cast<u8>(SoundBoardType::Board86);
        machine_config.board86_jumpers = 0x7F;  // 188h, interrupt 12
        machine_config.seek_sound = false;
        floppy = dos_floppy_with(programs);
        ASSERT_TRUE(boot_dos(rig, floppy)) << screen_text();
        at_power_on = devices_at_prompt();
    }

    // Resets from the menu and waits for DOS to come up as from power-on.
    void reset_and_boot() {
        reset_from_the_menu(rig);
        ASSERT_TRUE(boots_again(rig)) << screen_text();
        EXPECT_EQ(devices_at_prompt(), at_power_on);
    }

    Rig rig;
    Bytes floppy;
    std::string at_power_on;
};

// The user resets while a resident driver plays on the 86 board: the note stops with the reset, the board's
// timer interrupts nobody in the new DOS, and nothing of the driver is left there.
TEST_F(DosMenuReset, ResidentMusicDriverStopsAtTheReset) {
    boot({{"dos_music_tsr", "MUSICTSR"}, {"dos_music_off", "MUSICOFF"}});
    Listener listener(rig);
    EXPECT_THAT(listener.run("MUSICTSR"), HasSubstr("PLAYING")) << screen_text();
    listener.frames(50);
    const double reset_at = listener.now();
    reset_from_the_menu(rig);
    ASSERT_TRUE(listener.until(
        [] { return screen_text().find("AUTOEXEC reached") != std::string::npos && at_prompt(); }, 20))
        << screen_text();
    EXPECT_EQ(devices_at_prompt(), at_power_on);
    EXPECT_THAT(listener.run("MUSICOFF"), HasSubstr("NOTHING RESIDENT")) << screen_text();
    listener.frames(30);
    const Recording heard = listener.heard();
    ASSERT_GT(heard.left.part(0, reset_at).peak(), 1000) << "nothing played before the reset";
    const double total = static_cast<double>(heard.left.samples.size()) / heard.left.rate;
    EXPECT_LT(heard.left.part(reset_at + 0.05, total).peak(), 100) << "sounding after the reset";
    EXPECT_LT(heard.right.part(reset_at + 0.05, total).peak(), 100) << "sounding after the reset";
}

// The user resets while programs hold the machine's interrupts and its screen: each time DOS comes up as from
// power-on, with the devices as it had them then, and runs commands.
TEST_F(DosMenuReset, BusyProgramsLeaveNothingBehind) {
    machine_config.charger_level = kChipLevelEgc;
    boot({{"dos_tsr_count", "TSRCOUNT"},
          {"dos_tsr_ask", "ASKTSR"},
          {"dos_mouse", "MOUSE"},
          {"dos_game", "GAME"}});
    const Picture prompt_picture = rig.picture();

    EXPECT_THAT(run_command(rig, "TSRCOUNT"), HasSubstr("RESIDENT")) << screen_text();
    rig.run_frames(20);
    reset_and_boot();
    EXPECT_THAT(run_command(rig, "ASKTSR"), HasSubstr("NOTHING RESIDENT")) << screen_text();

    type_line(rig, "MOUSE I N 0");
    ASSERT_TRUE(rig.run_until([] { return screen_text().find("READY") != std::string::npos; }, 5))
        << screen_text();
    rig.run_frames(20);
    reset_and_boot();

    type_line(rig, "GAME");
    rig.run_frames(90);
    const u32 record = mem_read16(0x0A * 4 + 2) * 16u + 0x104;
    ASSERT_EQ(mem_read8(record), 'G') << "the game never got going";
    ASSERT_NE(mem_read8(record + 18), 0) << "the game draws without the EGC";
    reset_and_boot();
    int differing = 0;
    const Picture picture = rig.picture();
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 640; ++x) {
            // Only the text may differ: none of the game's colours is left.
            differing += picture.at(x, y) != prompt_picture.at(x, y) && picture.at(x, y) != 0xFFFF &&
                         picture.at(x, y) != 0;
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_THAT(run_command(rig, "VER"), HasSubstr("\nFreeCom version 0.87")) << screen_text();
}

// A file that DOS was writing when the user reset is DOS's to lose, but every other file of the floppy stays
// whole, and DOS writes the floppy again afterwards.
TEST_F(DosMenuReset, AResetWhileDosWritesTheFloppyKeepsTheOtherFiles) {
    boot({{"dos_files", "DOSFILE"}});
    const char* kept_files[] = {"KERNEL.SYS", "COMMAND.COM", "CONFIG.SYS", "AUTOEXEC.BAT", "DOSFILE.COM"};
    type_line(rig, "DOSFILE W A:\\BIG.DAT");
    rig.run_seconds(2);
    ASSERT_FALSE(at_prompt()) << screen_text();
    reset_and_boot();
    const Bytes image = read_file(rig.dir / kDosFloppy);
    for (const char* name : kept_files) {
        SCOPED_TRACE(name);
        const auto now = fat12_root_file(image, name);
        ASSERT_TRUE(now.has_value());
        EXPECT_TRUE(*now == *fat12_root_file(floppy, name));
    }
    run_command(rig, "ECHO after > A:\\R.TXT");
    const auto written = fat12_root_file(read_file(rig.dir / kDosFloppy), "R.TXT");
    ASSERT_TRUE(written.has_value()) << screen_text();
    EXPECT_EQ(std::string(written->begin(), written->end()), "after \r\n");
}

// The same on a hard disk, with COPY and DOSFILE W writing it when the user resets.
TEST_F(DosMenuReset, AResetWhileDosWritesAHardDiskKeepsTheOtherFiles) {
    for (const DosHardDisk& disk : kDosHardDisks) {
        SCOPED_TRACE(disk.name);
        boot({{"dos_files", "DOSFILE"}}, &disk);
        run_command(rig, "ECHO kept > C:\\KEEP.TXT");
        run_command(rig, "COPY A:\\COMMAND.COM C:\\CMD.COM", 20);
        const struct {
            const char* command;
            int frames;  // after its Return, before the reset
        } cases[] = {{"COPY A:\\KERNEL.SYS C:\\K.SYS", 4}, {"DOSFILE W C:\\BIG.DAT", 30}};
        for (const auto& [command, frames] : cases) {
            SCOPED_TRACE(command);
            type_line(rig, command);
            rig.run_frames(frames);
            ASSERT_FALSE(at_prompt()) << screen_text();
            reset_and_boot();
            const auto kept = hard_disk_file(rig, disk, "KEEP.TXT");
            ASSERT_TRUE(kept.has_value());
            EXPECT_EQ(std::string(kept->begin(), kept->end()), "kept \r\n");
            const auto cmd = hard_disk_file(rig, disk, "CMD.COM");
            ASSERT_TRUE(cmd.has_value());
            EXPECT_TRUE(*cmd == *fat12_root_file(floppy, "COMMAND.COM"));
            run_command(rig, "ECHO after > C:\\R.TXT");
            const auto after = hard_disk_file(rig, disk, "R.TXT");
            ASSERT_TRUE(after.has_value()) << screen_text();
            EXPECT_EQ(std::string(after->begin(), after->end()), "after \r\n");
            run_command(rig, "DEL C:\\R.TXT");
        }
        rig.power_off();
    }
}

constexpr u8 kVirtualA = 0x41;
constexpr u8 kCodeA = 0x1D;

bool bios_holds_a() {
    return (mem_read8(work::kKeyBitmap + kCodeA / 8) >> (kCodeA % 8) & 1) != 0;
}

// A key held down through the reset is down in the new DOS as long as it is held, and up once it is let go,
// whether it is let go after DOS is back or while the menu is open.
TEST_F(DosMenuReset, AKeyHeldThroughTheResetIsNeitherStuckNorLost) {
    boot({});
    for (const bool let_go_in_the_menu : {false, true}) {
        SCOPED_TRACE(let_go_in_the_menu ? "let go in the menu" : "let go after the prompt");
        rig.key_down(kVirtualA);
        rig.run_frames(3);
        ASSERT_TRUE(bios_holds_a());
        rig.key_down(kF11);
        if (let_go_in_the_menu) {
            rig.key_up(kVirtualA);
        }
        for (const Point point : menu_route({"Emulate", "Reset"})) {
            rig.tap(point.x, point.y);
        }
        ASSERT_TRUE(boots_again(rig)) << screen_text();
        rig.run_frames(10);
        EXPECT_EQ(bios_holds_a(), !let_go_in_the_menu);
        if (!let_go_in_the_menu) {
            rig.key_up(kVirtualA);
            rig.run_frames(5);
            EXPECT_FALSE(bios_holds_a());
        }
        if (let_go_in_the_menu) {
            EXPECT_THAT(run_command(rig, "VER"), HasSubstr("\nFreeCom version 0.87")) << screen_text();
        }
    }
}

}  // namespace
}  // namespace mge::test
