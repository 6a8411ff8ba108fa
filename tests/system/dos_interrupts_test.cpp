// Programs that hook the machine's interrupts under a real DOS: the timer and the keyboard chained through
// DOS's own vectors, a resident counter, the vertical sync during disk work, the break keys and the critical
// error handler. Nothing may be lost or doubled, and DOS must go on as before once they have let go.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/settings/config.h"
#include "storage/disk_binding.h"
#include "support/dos_console.h"
#include "support/fat12.h"
#include "support/rig.h"
#include "support/virtual_keys.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

class DosInterrupts : public DosTest {};

// Boots the DOS with the programs on its floppy.
void boot(Rig& rig, std::initializer_list<DosProgram> programs, const char* model = "VX",
          u32 base_clock = kBaseClock2_5MHz) {
    machine_config.model.assign(model);
    machine_config.base_clock = base_clock;
    EXPECT_TRUE(boot_dos(rig, dos_floppy_with(programs))) << screen_text();
}

// The timer at 1 kHz gives 2000 ticks in two seconds of DOS's clock; a line typed meanwhile arrives whole,
// each key interrupting once as it goes down and once as it comes up.
TEST_F(DosInterrupts, TimerAndKeyboardChainedThroughDos) {
    const struct {
        const char* model;
        u32 base_clock;
    } machines[] = {{"VX", kBaseClock2_5MHz}, {"VM", kBaseClock2_5MHz}, {"VM", kBaseClock2MHz}};
    for (const auto& machine : machines) {
        SCOPED_TRACE(std::string(machine.model) + " at " + std::to_string(machine.base_clock));
        Rig rig;
        boot(rig, {{"dos_timer_hook", "TIMERHK"}}, machine.model, machine.base_clock);
        type_line(rig, "TIMERHK");
        ASSERT_TRUE(rig.run_until([] { return screen_shows("READY"); }, 10)) << screen_text();
        type_line(rig, "hello world");
        ASSERT_TRUE(rig.run_until(at_prompt, 20)) << screen_text();
        const std::string answer = answer_to("TIMERHK");
        EXPECT_THAT(answer, HasSubstr(" KEYS=" + std::to_string(key_interrupts_for("hello world")) +
                                      " LINE=hello world\n"))
            << screen_text();
        const std::size_t at = answer.find("TICKS=");
        ASSERT_NE(at, std::string::npos) << screen_text();
        const int ticks = std::stoi(answer.substr(at + 6));
        EXPECT_NEAR(ticks, 2000, 20) << screen_text();  // DOS's seconds begin with whole frames

        EXPECT_THAT(run_command(rig, "VER"), HasSubstr("\nFreeCom version 0.87")) << screen_text();
    }
}

// A resident counter sees every key typed at the prompt exactly twice and the timer at its rate, while DOS
// lists, types and writes files; DOS keeps its time, and works on once the counter has let go.
TEST_F(DosInterrupts, ResidentCounterWhileDosWorks) {
    Rig rig;
    boot(rig, {{"dos_tsr_count", "TSRCOUNT"}, {"dos_tsr_ask", "ASKTSR"}});
    const double dos_before = dos_time(rig);
    const double emulated_before = rig.seconds();

    type_line(rig, "TSRCOUNT");
    ASSERT_TRUE(rig.run_until(at_prompt, 10)) << screen_text();
    ASSERT_TRUE(screen_shows("RESIDENT")) << screen_text();
    rig.run_frames(5);
    const double installed = rig.seconds();
    const std::string commands[] = {"DIR", "TYPE A:\\AUTOEXEC.BAT", "ECHO counted > A:\\C.TXT",
                                    "TYPE A:\\C.TXT"};
    int keys = 0;
    for (const std::string& command : commands) {
        type_line(rig, command);
        keys += key_interrupts_for(command);
        ASSERT_TRUE(rig.run_until(at_prompt, 10)) << screen_text();
    }
    rig.run_seconds(3);
    type_line(rig, "ASKTSR");
    keys += key_interrupts_for("ASKTSR");
    ASSERT_TRUE(rig.run_until(at_prompt, 10)) << screen_text();
    const double asked = rig.seconds();
    const std::string answer = answer_to("ASKTSR");
    EXPECT_EQ(number_after(answer, " KEYS="), keys) << screen_text();
    EXPECT_NEAR(number_after(answer, "TICKS="), 100 * (asked - installed), 30) << screen_text();
    EXPECT_THAT(answer_to("TYPE A:\\C.TXT"), HasSubstr("\ncounted\n")) << screen_text();

    const double dos_after = dos_time(rig);
    EXPECT_NEAR(dos_after - dos_before, rig.seconds() - emulated_before, 1.1) << screen_text();

    // Let go of: DOS works as before, and nothing is left at INT 60h.
    EXPECT_THAT(run_command(rig, "ASKTSR"), HasSubstr("NOTHING RESIDENT")) << screen_text();
    EXPECT_THAT(run_command(rig, "DIR"), HasSubstr("\nC        TXT ")) << screen_text();
    const auto written = fat12_root_file(read_file(rig.dir / kDosFloppy), "C.TXT");
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(std::string(written->begin(), written->end()), "counted \r\n");
}

// Every frame's vertical sync reaches a handler that re-arms it, while DOS writes and reads a file.
TEST_F(DosInterrupts, VerticalSyncCountedDuringDiskWork) {
    Rig rig;
    boot(rig, {{"dos_vsync_disk", "VSYNCDSK"}});
    type_line(rig, "VSYNCDSK");
    ASSERT_TRUE(rig.run_until([] { return screen_shows("START"); }, 10)) << screen_text();
    int frames = 0;
    ASSERT_TRUE(rig.run_until(
        [&] {
            ++frames;
            return screen_shows("END");
        },
        20))
        << screen_text();
    ASSERT_TRUE(rig.run_until(at_prompt, 10)) << screen_text();
    const std::string answer = answer_to("VSYNCDSK");
    EXPECT_THAT(answer, HasSubstr(" WHOLE=Y")) << screen_text();
    EXPECT_NEAR(number_after(answer, "VSYNCS="), frames, 2) << screen_text() << frames << " frames";
    const auto written = fat12_root_file(read_file(rig.dir / kDosFloppy), "V.DAT");
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->size(), 3 * 16384U);
}

// CTRL-C and STOP each reach the program's INT 23h once; the keys around them arrive as characters.
TEST_F(DosInterrupts, BreakKeysReachInt23) {
    Rig rig;
    boot(rig, {{"dos_break_keys", "BREAKS"}});
    type_line(rig, "BREAKS");
    ASSERT_TRUE(rig.run_until([] { return screen_shows("READY"); }, 10)) << screen_text();
    press(rig, {'A', false});
    rig.key_down(kVirtualCtrl);
    press(rig, {'C', false});
    rig.key_up(kVirtualCtrl);
    rig.run_frames(5);
    press(rig, {'B', false});
    press(rig, {kVirtualPause, false});
    rig.run_frames(5);
    press(rig, {'C', false});
    press(rig, {'Q', false});
    ASSERT_TRUE(rig.run_until(at_prompt, 10)) << screen_text();
    EXPECT_THAT(screen_text(), HasSubstr("\nBREAKS=2 CHARS=3\n")) << screen_text();
}

// A file opened on the empty drive B: brings DOS's critical-error handler in, with drive B and "not ready";
// the retry that it asks for comes back to it, and the failure that it then chooses reaches the program.
TEST_F(DosInterrupts, MissingDiskReachesInt24) {
    Rig rig;
    boot(rig, {{"dos_missing_disk", "NODISK"}});
    const std::string answer = run_command(rig, "NODISK", 20);
    // A read, in the system area, of drive B, which may be ignored, retried or failed; "not ready".
    EXPECT_THAT(answer, HasSubstr("CALLS=0002 AX=3801 DI=0002 RESULT=")) << screen_text();
    EXPECT_EQ(answer.back() == '\n' ? answer[answer.size() - 2] : 0, 'C') << screen_text();
    EXPECT_THAT(run_command(rig, "DIR"), HasSubstr("\nNODISK   COM ")) << screen_text();
}

}  // namespace
}  // namespace mge::test
