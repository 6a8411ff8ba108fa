// DOS started as real set-ups start it: CONFIG.SYS with its settings at their limits, a character device
// driver and a RAM disk driver of the tests' own loaded by DEVICE=, a resident program by INSTALL= and from
// AUTOEXEC.BAT, the keys that the kernel reads at boot, and a restart with all of them resident. The
// drivers are tests/guest/dos_chardev.asm and dos_ramdisk.asm; CFGCHECK (dos_cfgcheck.asm) prints what DOS
// and they report.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/memory/memory.h"
#include "firmware/work_area.h"
#include "storage/disk_binding.h"
#include "support/dos_console.h"
#include "support/fat12.h"
#include "support/rig.h"
#include "support/virtual_keys.h"

namespace mge::test {
namespace {

using testing::HasSubstr;
using testing::Not;

constexpr u8 kVirtualN = 'N';
constexpr u8 kVirtualY = 'Y';

// The DOS's floppy with BIG.DAT, the drivers, CFGCHECK, HOOKS and the two start-up files given.
Bytes floppy_for(std::string_view config, std::string_view autoexec) {
    Bytes floppy = dos_floppy_for_disk_work({{"dos_cfgcheck", "CFGCHECK"},
                                             {"dos_hooks", "HOOKS"},
                                             {"dos_reset", "RESETME"},
                                             {"dos_tsr_count", "TSRCOUNT"},
                                             {"dos_tsr_ask", "ASKTSR"}});
    EXPECT_TRUE(fat12_add_root_file(floppy, "CHARDEV.SYS", guest_program("dos_chardev")));
    EXPECT_TRUE(fat12_add_root_file(floppy, "RAMDISK.SYS", guest_program("dos_ramdisk")));
    EXPECT_TRUE(fat12_remove_root_file(floppy, "CONFIG.SYS"));
    EXPECT_TRUE(fat12_add_root_file(floppy, "CONFIG.SYS", text_bytes(config)));
    EXPECT_TRUE(fat12_remove_root_file(floppy, "AUTOEXEC.BAT"));
    EXPECT_TRUE(fat12_add_root_file(floppy, "AUTOEXEC.BAT", text_bytes(autoexec)));
    return floppy;
}

// Powers the machine on with the floppy in drive A:, as boot_dos does, without waiting for the prompt.
void power_on_with(Rig& rig, std::span<const u8> floppy) {
    const std::string path = rig.dir.put(kDosFloppy, floppy);
    rig.power_on();
    diskbind_insert_fdd(0, path);
}

// The ticks of the character device's pause at its initialisation, through the BIOS's interval timer.
constexpr int kPauseTicks = 10;

// The vertical syncs of a second, at 400 lines.
constexpr double kVsyncRate = 56.42;

constexpr std::string_view kAutoexec = "@ECHO OFF\r\nA:\\HOOKS\r\nECHO AUTOEXEC reached\r\n";

class DosConfig : public DosTest {};

// The settings reach DOS: the break check, the drives up to LASTDRIVE, the file handles (FILES at its
// largest), the shell's environment (SHELL= with /E:), which the shell keeps at the top of the 640 KB, and
// AUTOEXEC.BAT only for a permanent shell (/P). The kernel keeps BUFFERS to what fits in a segment of its 1
// KB sectors, and to six at least, and FILES to sixteen at least.
TEST_F(DosConfig, SettingsAtTheirLimitsAndTheShellsSwitches) {
    const struct {
        const char* config;
        const char* expected;
        bool autoexec;
    } cases[] = {
        {"FILES=255\r\nBUFFERS=99\r\nLASTDRIVE=Z\r\nBREAK=ON\r\nSTACKS=9,256\r\n"
         "SHELL=A:\\COMMAND.COM A:\\ /E:1024 /P\r\n",
         "CFG BREAK=1 DRIVES=26 FILES=255 BUFFERS=62 ENV=1024 TOP=9FBF FREE=", true},
        {"FILES=8\r\nBUFFERS=3\r\nLASTDRIVE=E\r\nBREAK=OFF\r\nSTACKS=0,0\r\nSHELL=A:\\COMMAND.COM /E:512\r\n",
         "CFG BREAK=0 DRIVES=5 FILES=16 BUFFERS=6 ENV=512 TOP=9FDF FREE=", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        Rig rig;
        ASSERT_TRUE(boot_dos(rig, floppy_for(c.config, kAutoexec))) << screen_text();
        EXPECT_EQ(screen_shows("AUTOEXEC reached"), c.autoexec) << screen_text();
        EXPECT_THAT(run_command(rig, "CFGCHECK"), HasSubstr(c.expected)) << screen_text();
        EXPECT_THAT(run_command(rig, "VER"), HasSubstr("\nFreeCom version 0.87")) << screen_text();
    }
}

// The drivers at work: the RAM disk, in extended memory or behind itself, takes a large file and gives it
// back; the character device keeps a file copied to it and what ECHO writes, and gives them back to COPY
// and TYPE; its hook of INT 18h sees DOS's console calls. The resident program, from INSTALL= and again from
// AUTOEXEC.BAT, where it finds itself, counts every key typed and every frame's vertical sync. A counter
// started from AUTOEXEC.BAT runs the timer at 100 Hz and hooks it and the keyboard in front of the others:
// the character device's hook of the timer, from its initialisation, sees each of its ticks, and the
// keyboard's three handlers see the same keys.
TEST_F(DosConfig, DriversAndAResidentProgramServeDos) {
    for (const char mode : {'X', 'C'}) {
        SCOPED_TRACE(mode);
        Rig rig;
        const std::string config =
            std::string("FILES=30\r\nDEVICE=A:\\CHARDEV.SYS\r\nDEVICE=A:\\RAMDISK.SYS ") + mode +
            "\r\nINSTALL=A:\\HOOKS.COM\r\n";
        power_on_with(
            rig, floppy_for(config, "@ECHO OFF\r\nA:\\HOOKS\r\nA:\\TSRCOUNT\r\nECHO AUTOEXEC reached\r\n"));
        ASSERT_TRUE(rig.run_until([] { return screen_shows("HOOKS RESIDENT"); }, 30)) << screen_text();
        const double installed = rig.seconds();
        ASSERT_TRUE(rig.run_until(at_prompt, 10)) << screen_text();
        EXPECT_THAT(screen_text(), HasSubstr(std::string("\nMGEBOX installed\nRAMDISK ") + mode + " AS C:\n"))
            << screen_text();
        EXPECT_THAT(screen_text(), HasSubstr("\nHOOKS RESIDENT\n")) << screen_text();
        EXPECT_THAT(screen_text(), HasSubstr("\nHOOKS ALREADY RESIDENT\nRESIDENT\nAUTOEXEC reached\n"))
            << screen_text();
        int keys = 0;
        const auto run = [&](const std::string& command, double seconds = 20) {
            keys += key_interrupts_for(command);
            return run_command(rig, command, seconds);
        };
        run("COPY A:\\BIG.DAT C:\\");
        run("COPY C:\\BIG.DAT A:\\BIG2.DAT");
        EXPECT_THAT(run("DIR C:"), HasSubstr("\nBIG      DAT       180,000 ")) << screen_text();
        run("COPY A:\\CONFIG.SYS MGEBOX");
        run("COPY MGEBOX A:\\BACK.TXT");
        run("ECHO typed into the box>MGEBOX");
        EXPECT_THAT(run("TYPE MGEBOX"), HasSubstr("\ntyped into the box\n")) << screen_text();
        const std::string counter = run("ASKTSR");
        const std::string answer = run("CFGCHECK");
        const double asked = rig.seconds();
        EXPECT_GT(number_after(counter, "TICKS="), 100) << screen_text();
        EXPECT_EQ(number_after(answer, " TICKS="), number_after(counter, "TICKS=") + kPauseTicks)
            << screen_text();
        EXPECT_EQ(number_after(counter, " KEYS="), keys - key_interrupts_for("CFGCHECK")) << screen_text();
        EXPECT_THAT(answer, HasSubstr(" MEM=" + hex(mem_read8(work::kBiosFlags1), 2) + " WAITING=0 "))
            << screen_text();
        EXPECT_GT(number_after(answer, " CALLS="), 100) << screen_text();
        EXPECT_EQ(number_after(answer, " KEYS="), keys) << screen_text();
        EXPECT_NEAR(number_after(answer, " VSYNCS="), (asked - installed) * kVsyncRate, 3) << screen_text();

        const Bytes image = read_file(rig.dir / kDosFloppy);
        EXPECT_TRUE(fat12_root_file(image, "BIG2.DAT") == big_file());
        const auto back = fat12_root_file(image, "BACK.TXT");
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(std::string(back->begin(), back->end()), config);
    }
}

// The keys that the kernel reads while it offers them, typed then: F5 skips both start-up files, so that no
// driver is loaded and no AUTOEXEC.BAT runs; F8 asks for each line of CONFIG.SYS, and only the lines
// answered with Y take effect (the kernel asks of LASTDRIVE= before the drivers), and the shell asks of
// AUTOEXEC.BAT, where Escape declines it. A command typed once the offer has passed waits in the BIOS's
// buffer, where the character device finds it at its initialisation, and the shell runs it at its prompt.
TEST_F(DosConfig, TheKernelsStartUpKeys) {
    const std::string config =
        "BREAK=ON\r\nDEVICE=A:\\CHARDEV.SYS\r\nDEVICE=A:\\RAMDISK.SYS X\r\nLASTDRIVE=Z\r\n";
    constexpr u8 kNoKey = 0;
    const struct {
        const char* name;
        u8 key;
        const char* answers;  // Y or N for each line that the kernel asks about, in its order
        const char* expected;
    } cases[] = {
        {"typed ahead", kNoKey, "", "CFG BREAK=1 DRIVES=26 "},
        {"F5", kVirtualF5, "", "CFG BREAK=0 DRIVES=5 "},
        {"F8 NYNY", kVirtualF8, "NYNY", "CFG BREAK=0 DRIVES=26 "},
        {"F8 YNYN", kVirtualF8, "YNYN", "CFG BREAK=1 DRIVES=5 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        power_on_with(rig, floppy_for(config, kAutoexec));
        ASSERT_TRUE(rig.run_until([] { return screen_shows("Press F8 to trace or F5 to skip"); }, 30))
            << screen_text();
        rig.run_frames(10);
        if (c.key == kNoKey) {
            ASSERT_TRUE(rig.run_until([] { return !screen_shows("Press F8 to trace or F5 to skip"); }, 10))
                << screen_text();
            type_line(rig, "VER");
            ASSERT_FALSE(screen_shows("MGEBOX installed")) << "typed too late";
            ASSERT_TRUE(rig.run_until(
                [] { return screen_shows("\nA:\\>VER\n\nFreeCom version 0.87") && at_prompt(); }, 20))
                << screen_text();
            const std::string answer = run_command(rig, "CFGCHECK");
            EXPECT_THAT(answer, HasSubstr(c.expected)) << screen_text();
            EXPECT_THAT(answer, HasSubstr(" TICKS=" + std::to_string(kPauseTicks) + " MEM="))
                << screen_text();
            EXPECT_THAT(answer, HasSubstr(" WAITING=4 ")) << screen_text();
            continue;
        }
        press(rig, {c.key, false});
        for (const char* answer = c.answers; *answer != 0; ++answer) {
            ASSERT_TRUE(rig.run_until([] { return last_screen_line().ends_with("[Y,N]?"); }, 10))
                << screen_text();
            press(rig, {*answer == 'Y' ? kVirtualY : kVirtualN, false});
        }
        if (c.key == kVirtualF8) {
            ASSERT_TRUE(rig.run_until([] { return screen_shows("autoexec.bat [Yes=ENTER, No=ESC] ?"); }, 10))
                << screen_text();
            press(rig, {kVirtualEscape, false});
        }
        ASSERT_TRUE(rig.run_until(at_prompt, 20)) << screen_text();
        const bool box = c.answers[0] != 0 && c.answers[2] == 'Y';
        const bool disk = c.answers[0] != 0 && c.answers[3] == 'Y';
        EXPECT_EQ(screen_shows("MGEBOX installed"), box) << screen_text();
        EXPECT_EQ(screen_shows("RAMDISK X AS"), disk) << screen_text();
        EXPECT_FALSE(screen_shows("AUTOEXEC reached")) << screen_text();
        const std::string answer = run_command(rig, "CFGCHECK");
        EXPECT_THAT(answer, HasSubstr(c.expected)) << screen_text();
        EXPECT_THAT(answer, HasSubstr(box ? "\nBOX CALLS=" : "\nBOX NONE")) << screen_text();
    }
}

// A program sets the main memory to 512 KB by memory switch 3 and another restarts the machine through port
// F0h while both RAM disks, the character device and the resident program are in: DOS comes up again in
// the smaller memory, with the drivers installed anew in it, the counts begun again, and a file copied from
// the floppy through the one RAM disk and the other comes back whole.
TEST_F(DosConfig, ARestartWithTheDriversResidentInLessMemory) {
    Rig rig;
    const std::string config =
        "DEVICE=A:\\CHARDEV.SYS\r\nDEVICE=A:\\RAMDISK.SYS X\r\nDEVICE=A:\\RAMDISK.SYS C\r\n"
        "INSTALL=A:\\HOOKS.COM\r\n";
    Bytes floppy = floppy_for(config, kAutoexec);
    ASSERT_TRUE(fat12_add_root_file(floppy, "SETSW.COM", guest_program("dos_setsw")));
    ASSERT_TRUE(boot_dos(rig, floppy)) << screen_text();
    EXPECT_THAT(run_command(rig, "CFGCHECK"), HasSubstr(" TOP=9FEF ")) << screen_text();
    run_command(rig, "COPY A:\\BIG.DAT C:\\", 20);
    run_command(rig, "ECHO before>MGEBOX");
    EXPECT_EQ(run_command(rig, "SETSW"), "\nSW3 LOCKED=04 WRITTEN=03\n") << screen_text();
    type_line(rig, "RESETME");
    ASSERT_TRUE(rig.run_until([] { return !screen_shows("RESETME") && at_prompt(); }, 30)) << screen_text();
    EXPECT_THAT(screen_text(),
                HasSubstr("\nMGEBOX installed\nRAMDISK X AS C:\nRAMDISK C AS D:\nHOOKS RESIDENT\n"))
        << screen_text();
    int keys = 0;
    const auto run = [&](const std::string& command) {
        keys += key_interrupts_for(command);
        return run_command(rig, command, 20);
    };
    EXPECT_THAT(run("TYPE MGEBOX"), Not(HasSubstr("before"))) << screen_text();
    run("COPY A:\\BIG.DAT C:\\BIG3.DAT");
    run("COPY C:\\BIG3.DAT D:\\BIG4.DAT");
    run("COPY D:\\BIG4.DAT A:\\BIG5.DAT");
    EXPECT_TRUE(fat12_root_file(read_file(rig.dir / kDosFloppy), "BIG5.DAT") == big_file());
    const std::string answer = run("CFGCHECK");
    EXPECT_THAT(answer, HasSubstr(" TOP=7FEF ")) << screen_text();
    EXPECT_THAT(answer, HasSubstr(" MEM=" + hex(mem_read8(work::kBiosFlags1), 2) + " ")) << screen_text();
    EXPECT_EQ(mem_read8(work::kBiosFlags1) & work::kBiosFlags1MemorySize, 0x03);  // 512 KB
    EXPECT_EQ(number_after(answer, " KEYS="), keys) << screen_text();
}

}  // namespace
}  // namespace mge::test
