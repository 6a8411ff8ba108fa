// Settings that the user changes from the menus while DOS runs, which act at the next reset: until then
// the machine stays as it was, and after it DOS comes up on the new board or clock with a program's tone
// at the same pitch.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/settings/config.h"
#include "support/audio.h"
#include "support/dos_console.h"
#include "support/opna_notes.h"
#include "support/rig.h"
#include "support/stylus.h"

namespace mge::test {

namespace {

using testing::HasSubstr;

class DosSettings : public DosTest {};

// TONE.COM's SSG period.
constexpr double kToneHz = ssg_hz(284);

std::string tone_report(std::string_view answer) {
    const auto at = answer.find("TONE ON");
    return at == std::string_view::npos ? std::string(answer) : std::string(answer.substr(at, 27));
}

TEST_F(DosSettings, ABoardOrClockChosenWhileDosRunsComesWithTheResetAtTheSamePitch) {
    const struct {
        const char* what;
        std::function<void(Rig&)> change;
        const char* before;
        const char* after;
    } cases[] = {
        {"the 26K from the menu",
         [](Rig& rig) {
             choose_menu(rig, {"Device", "SoundBoard", "PC-9801-26K"});
         },
         "ID=40 MULTIPLE=2", "ID=FF MULTIPLE=2"},
        // Configure's OK stores the slider's value, and nothing else happens until the reset.
        {"a multiple of 16", [](Rig&) { machine_config.multiple = 16; }, "ID=40 MULTIPLE=2",
         "ID=40 MULTIPLE=16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        machine_config.seek_sound = false;  // only the tone is to be heard
        ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_tone", "TONE"}}))) << screen_text();
        Listener listener(rig);
        EXPECT_THAT(tone_report(listener.run("TONE")), HasSubstr(c.before)) << screen_text();
        listener.frames(30);
        const double changed = listener.now();
        c.change(rig);
        listener.frames(30);
        EXPECT_THAT(tone_report(listener.run("TONE")), HasSubstr(c.before)) << "before the reset";

        const double reset = listener.now();
        choose_menu(rig, {"Emulate", "Reset"});
        ASSERT_TRUE(listener.until(
            [] { return screen_text().find("AUTOEXEC reached") != std::string::npos && at_prompt(); }, 20))
            << screen_text();
        EXPECT_THAT(tone_report(listener.run("TONE")), HasSubstr(c.after)) << screen_text();
        const double again = listener.now();
        listener.frames(60);

        const Recording heard = listener.heard();
        const double total = static_cast<double>(heard.left.samples.size()) / heard.left.rate;
        EXPECT_NEAR(heard.left.part(changed - 0.4, changed).pitch(), kToneHz, kToneHz / 200);
        EXPECT_NEAR(heard.left.part(changed + 0.1, reset).pitch(), kToneHz, kToneHz / 200);
        EXPECT_LT(heard.left.part(reset + 0.1, reset + 1.0).peak(), 100) << "sounding after the reset";
        EXPECT_NEAR(heard.left.part(again + 0.1, total).pitch(), kToneHz, kToneHz / 200);
        EXPECT_GT(heard.left.part(again + 0.1, total).peak(), 1000);
    }
}

}  // namespace
}  // namespace mge::test
