// The real executables resume a guest that writes to its disk and powers off, again and again.

#include <gtest/gtest.h>

#include <csignal>
#include <map>

#include "frontend/ui/message_box.h"
#include "frontend/ui/overlay.h"
#include "machine/statefile/state_file.h"
#include "storage/disk_binding.h"
#include "support/disk_images.h"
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
