// The real executables resume a guest that writes to its disk and powers off, again and again.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <map>

#include "frontend/ui/message_box.h"
#include "frontend/ui/overlay.h"
#include "machine/statefile/state_file.h"
#include "storage/disk_binding.h"
#include "support/disk_images.h"
#include "support/dos_console.h"
#include "support/program.h"
#include "support/state_image.h"
#include "support/stylus.h"

namespace mge::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A program whose state file holds a machine that has a disk in its drive and is about to boot it.
class ResumingProgram : public Program {
public:
    explicit ResumingProgram(const Deliverable& which)
        : Program(which), state_file(dir / (std::string(which.name) + ".sav")) {
        configure("e_resume = true\ns_NOWAIT = true");
        write_file(disk, make_d88(kFloppy2HD, guest_program("run_counter")));
        Rig rig;
        rig.power_on();
        diskbind_insert_fdd(0, internal_path(disk));
        EXPECT_TRUE(snap_save(internal_path(state_file)));
    }

    // What the guest last wrote, in the second sector of the D88 file.
    [[nodiscard]] int runs_counted() const { return load_le<u16>(&read_file(disk).at(688 + 16 + 1024 + 16)); }

    const fs::path disk = dir / "disk.d88";
    const fs::path state_file;
};

// A message box as it looks over a machine that has not run yet, and where its buttons are.
struct Box {
    Picture picture;
    std::map<MessageBoxAnswer, Rect> buttons;

    Box(std::string_view text, u32 flags, std::initializer_list<MessageBoxAnswer> answers) {
        Rig rig;
        rig.power_on();
        when_modal([&] {
            picture = rig.picture();
            for (const MessageBoxAnswer answer : answers) {
                buttons[answer] = item_place(static_cast<ItemId>(answer));
            }
            ui_close_overlay();
        });
        msgbox_show(text, "Resume", flags);
    }

    // Dismissed: F11 closes the box without an answer.
    void answer(const XServer& x, MessageBoxAnswer button) const {
        ASSERT_TRUE(eventually([&] { return x.screenshot() == picture; }));
        if (button == MessageBoxAnswer::Dismissed) {
            x.xdotool({"key", "F11"});
        } else {
            x.tap(buttons.at(button).left + 10, buttons.at(button).top + 10);
        }
    }
};

// The fresh machine has no disk, so it runs until it is told to end.
void expect_fresh_machine(const XServer& x, Process& process, const ResumingProgram& program) {
    const Picture expected = disk_request_picture();
    EXPECT_TRUE(eventually([&] { return x.screenshot() == expected; }));
    process.signal(SIGTERM);
    EXPECT_EQ(process.wait(), 0);
    EXPECT_EQ(StateImage(read_file(program.state_file))["FDD"][0], 0) << "it is saved in its turn";
}

TEST(Resume, BothProgramsGoOnFromWhereTheGuestPoweredOffWithoutAQuestion) {
    for (const Deliverable& which : kBothPrograms) {
        ResumingProgram program(which);
        for (int run = 1; run <= 3; ++run) {
            ASSERT_EQ(program.start().wait(), 0) << which.name << program.output();
            EXPECT_EQ(program.runs_counted(), run) << which.name;
        }
    }
}

// What the text screen of a saved machine shows, a byte a character.
std::string saved_screen(const fs::path& state_file) {
    constexpr std::size_t kTextVram = 0xA0000, kCells = 80 * 25;
    const Bytes memory = StateImage(read_file(state_file))["MEMORY"];
    std::string text;
    for (std::size_t cell = 0; cell < kCells && kTextVram + 2 * cell < memory.size(); ++cell) {
        text += static_cast<char>(memory[kTextVram + 2 * cell]);
    }
    return text;
}

// A DOS started from a hard disk and saved at its prompt goes on at each start with no question: neither
// the exit nor the start touches the image, and the DOS at its prompt writes nothing.
TEST(Resume, ADosStartedFromAHardDiskGoesOnWithoutAQuestion) {
    if (!fs::is_regular_file(freedos_image())) {
        GTEST_SKIP() << "no DOS at " << freedos_image();
    }
    constexpr DiskShape kShape{40, 8, 17, 512};
    Program program(kUtf8Program);
    program.configure("e_resume = true\ns_NOWAIT = true");
    const fs::path disk = program.dir / "system.hdi";
    write_file(disk, make_hdi(kShape, dos_system_hard_disk(kShape)));
    const fs::path state_file = program.dir / "MarigoldEngineCE.sav";
    {
        Rig rig;
        diskbind_set_hdd_file(0, internal_path(disk));
        rig.power_on();
        ASSERT_TRUE(rig.run_until(at_prompt, 30)) << screen_text();
        ASSERT_TRUE(snap_save(internal_path(state_file)));
    }
    const Bytes image = read_file(disk);
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        const Bytes saved = read_file(state_file);
        // The sound going out says that frames run; a question still open would not stop it, and SIGTERM
        // would then end the program as by Cancel, keeping the file as it was.
        const fs::path sound = program.dir / "sound.raw";
        fs::remove(sound);
        Process& process = program.start({"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + sound.string()});
        ASSERT_TRUE(eventually([&] { return fs::exists(sound) && fs::file_size(sound) > 65536; }))
            << program.output();
        process.signal(SIGTERM);
        ASSERT_EQ(process.wait(), 0) << program.output();
        EXPECT_FALSE(read_file(state_file) == saved) << "the resumed machine ran and was saved again";
        EXPECT_THAT(saved_screen(state_file), testing::HasSubstr("AUTOEXEC from the hard disk"));
        EXPECT_TRUE(read_file(disk) == image);
    }
}

TEST(Resume, ATouchedImageIsAskedAbout) {
    using enum MessageBoxAnswer;
    const Box question("Conflict!\n\nFDD1: updated\n\nContinue?", kMsgBoxYesNoCancel | kMsgBoxQuestion,
                       {Yes, No, Cancel});
    ResumingProgram program(kUtf8Program);
    ASSERT_EQ(program.start().wait(), 0);
    for (const MessageBoxAnswer answer : {Cancel, Yes, No}) {
        SCOPED_TRACE(static_cast<int>(answer));
        // A day back: an hour back can name the same local time where the clocks go back.
        fs::last_write_time(program.disk, fs::last_write_time(program.disk) - 24h);
        const Bytes saved = read_file(program.state_file);
        const XServer x;
        Process& process = program.start(x.environment());
        question.answer(x, answer);
        if (answer == No) {
            expect_fresh_machine(x, process, program);
        }
        ASSERT_EQ(process.wait(), 0) << program.output();
        EXPECT_EQ(read_file(program.state_file) == saved, answer == Cancel);
        EXPECT_EQ(program.runs_counted(), answer == Cancel ? 1 : 2);
    }

    // Closing the question without an answer keeps the fresh machine, as No does.
    ResumingProgram unanswered(kUtf8Program);
    fs::last_write_time(unanswered.disk, fs::last_write_time(unanswered.disk) - 24h);
    const XServer x;
    Process& process = unanswered.start(x.environment());
    question.answer(x, Dismissed);
    expect_fresh_machine(x, process, unanswered);
}

TEST(Resume, ADamagedFileGivesAMessageAndAFreshMachine) {
    const Box message("Couldn't restart", kMsgBoxOk | kMsgBoxError, {MessageBoxAnswer::Ok});
    ResumingProgram program(kShiftJisProgram);
    StateImage image(read_file(program.state_file));
    image["FMBOARD"].pop_back();  // by then the load has inserted the disk
    write_file(program.state_file, image.bytes());

    const XServer x;
    Process& process = program.start(x.environment());
    message.answer(x, MessageBoxAnswer::Ok);
    expect_fresh_machine(x, process, program);
}

}  // namespace
}  // namespace mge::test
