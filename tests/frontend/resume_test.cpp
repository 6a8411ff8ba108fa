// What the user is told and asked at the start, and what becomes of the state file at the end.

#include "frontend/host/resume.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/cpu/cpu.h"
#include "core/memory/memory.h"
#include "devices/key_state.h"
#include "frontend/host/shell.h"
#include "frontend/ui/dialog_item.h"
#include "frontend/ui/overlay.h"
#include "storage/disk_binding.h"
#include "storage/floppy_drive.h"
#include "storage/sxsi.h"
#include "support/disk_images.h"
#include "support/file_size_limit.h"
#include "support/state_image.h"
#include "support/stylus.h"

namespace mge::test {
namespace {

namespace fs = std::filesystem;
namespace memory = platform::memory;
using platform::MessageKind;
using namespace std::chrono_literals;

constexpr u32 kMarkAddress = 0x54321;
constexpr u8 kMark = 0xA7;

class Resume : public testing::Test {
protected:
    Resume() { configure("true"); }

    void configure(const std::string& resume) const {
        rig.dir.put(edition.config_file, "[" + std::string(edition.name) + "]\ne_resume=" + resume + "\n");
    }

    // A machine with a disk, and with marks in the places that a reset does not clear. The disk is in its
    // drive, or was chosen in the frame of the save and is still on its way in.
    void save_marked_machine(bool disk_on_its_way = false) {
        rig.power_on();
        const std::string disk = rig.dir.put("disk.d88", make_d88(kFloppy2HD));
        if (disk_on_its_way) {
            diskbind_change_fdd(0, disk);
        } else {
            fdd_open_image(0, disk);
        }
        rig.start_code(Bytes{0xF4});
        keys_host_key(kKeyCaps);
        guest_memory[kMarkAddress] = cpu.extmem[kMarkAddress] = guest_memory[kFontRom + 0x21560] = kMark;
        ASSERT_TRUE(app_save_resume("sav"));
    }

    struct Run {
        std::string shown;  // the lines of the message box, if there was one
        bool ran = false;
        bool resumed = false;
        int windows_closed = 0;
    };

    // The whole program: `answer` works the message box, and the first frame is the last.
    Run run(const std::function<void()>& answer = [] { ui_close_overlay(); }) {
        Run outcome;
        memory::on_idle([&] {
            if (cpu_now() != 0) {
                outcome.ran = true;
                outcome.resumed = guest_memory[kMarkAddress] == kMark && fdd_has_image(0);
                memory::post_message({MessageKind::Quit});
            } else if (ui_is_open() && outcome.shown.empty()) {
                chunklist_for_each(dlg_items(), [&](const DialogItem& item) {
                    if (item.type == ItemType::StaticText) {
                        outcome.shown += std::string(item.label.text.view()) + '|';
                    }
                });
                answer();
            }
        });
        rig.power_off();
        const int closed_before = memory::windows_destroyed();
        rig.run_program();
        outcome.windows_closed = memory::windows_destroyed() - closed_before;
        memory::on_idle(nullptr);
        return outcome;
    }

    std::function<void()> tap(MessageBoxAnswer button) {
        return [this, button] { post_tap(item_place(static_cast<ItemId>(button))); };
    }

    void post_tap(const Rect& place) const {
        for (const MessageKind kind : {MessageKind::StylusDown, MessageKind::StylusUp}) {
            memory::post_message(rig.stylus_message(kind, place.left + 4, place.top + 4));
        }
    }

    Rig rig;
    const fs::path state_file = rig.dir / (std::string(edition.name) + ".sav");
};

TEST_F(Resume, TheFileComesWithTheSettingAndGoesWithItInBothPrograms) {
    const Run first = run();
    EXPECT_EQ(first.shown, "Couldn't restart|");
    EXPECT_TRUE(first.ran);
    EXPECT_EQ(run().shown, "");

    save_marked_machine();
    configure("false");
    EXPECT_FALSE(run().resumed);
    EXPECT_FALSE(fs::exists(state_file));
}

TEST_F(Resume, AFloppyChosenJustBeforeTheProgramEndedIsInTheResumedMachine) {
    save_marked_machine(true);
    EXPECT_TRUE(run().resumed);
}

TEST_F(Resume, AFileThatDoesNotFitOnTheDiskIsDeleted) {
    save_marked_machine();
    const FileSizeLimit limit(fs::file_size(state_file) / 2);
    EXPECT_TRUE(run().resumed);
    EXPECT_FALSE(fs::exists(state_file));
}

// A file that the user made read-only is one to resume from every time: the exit cannot replace it, and
// leaves it as it was.
TEST_F(Resume, AReadOnlyFileIsKeptThoughTheExitCannotWriteIt) {
    save_marked_machine();
    const Bytes saved = read_file(state_file);
    fs::permissions(state_file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_TRUE(run().resumed);
    EXPECT_TRUE(read_file(state_file) == saved);
    EXPECT_TRUE(run().resumed);
}

// Leaving the question by F11 or its close box is no answer: the fresh machine runs, as after No.
TEST_F(Resume, OnlyCancelOrQuittingAtAConflictEndsTheProgramAndLeavesTheFileAlone) {
    const auto post = [](platform::Message message) { return [message] { memory::post_message(message); }; };
    const auto close_box = [this] {
        const Rect dialog = rect_moved(dlg_surface().bounds(), dlg_surface().origin);
        post_tap(rect_at({dialog.right - 16, dialog.top + 6}, 8, 8));
    };
    const struct {
        const char* what;
        std::function<void()> answer;
        bool runs;
        bool resumes;
    } cases[] = {
        {"Yes", tap(MessageBoxAnswer::Yes), true, true},
        {"No", tap(MessageBoxAnswer::No), true, false},
        {"Cancel", tap(MessageBoxAnswer::Cancel), false, false},
        {"F11", post({MessageKind::KeyDown, kF11}), true, false},
        {"quit", post({MessageKind::Quit}), false, false},
        {"close box", close_box, true, false},
    };
    for (const auto& [what, answer, runs, resumes] : cases) {
        SCOPED_TRACE(what);
        save_marked_machine();
        const Bytes saved = read_file(state_file);
        // A day on: an hour on can name the same local time where the clocks go back.
        fs::last_write_time(rig.dir / "disk.d88", fs::last_write_time(rig.dir / "disk.d88") + 24h);
        const Run outcome = run(answer);
        EXPECT_EQ(outcome.shown, "Conflict!||FDD1: updated||Continue?|");
        EXPECT_EQ(outcome.ran, runs);
        EXPECT_EQ(outcome.resumed, resumes);
        EXPECT_EQ(read_file(state_file) == saved, !runs);
        EXPECT_EQ(outcome.windows_closed, 1);
    }
}

TEST_F(Resume, TheQuestionSurvivesAConflictOverEveryDisk) {
    rig.power_on();
    std::vector<std::string> images;
    for (unsigned drive = 0; drive < 2; ++drive) {
        images.push_back(rig.dir.put("disk" + std::to_string(drive) + ".d88", make_d88(kFloppy2HD)));
        fdd_open_image(drive, images.back());
    }
    for (u8 unit = 0; unit < 2; ++unit) {
        images.push_back(rig.dir.put("hard" + std::to_string(unit) + ".thd", make_thd(kSmallHardDisk)));
        sxsi_set_kind(unit, SxsiDeviceKind::HardDisk);
        ASSERT_TRUE(sxsi_open_image(unit, images.back()));
    }
    rig.start_code(Bytes{0xF4});
    ASSERT_TRUE(app_save_resume("sav"));
    for (const std::string& image : images) {
        fs::last_write_time(image, fs::last_write_time(image) + 24h);
    }
    const Run outcome = run();
    EXPECT_THAT(outcome.shown, testing::HasSubstr("SASI2: updated|"));
    EXPECT_THAT(outcome.shown, testing::EndsWith("Continue?|"));
}

TEST_F(Resume, ALoadThatFailsAtItsEndLeavesNothingOfTheSavedMachine) {
    rig.power_on();
    ASSERT_TRUE(app_save_resume("new"));
    save_marked_machine();
    StateImage image(read_file(state_file));
    image["FMBOARD"].pop_back();
    write_file(state_file, image.bytes());

    rig.power_on();
    when_modal([] { ui_close_overlay(); });
    EXPECT_EQ(app_load_resume("sav", "Resume", OnConflict::Ask), MessageBoxAnswer::No);
    ASSERT_TRUE(app_save_resume("sav"));
    EXPECT_TRUE(read_file(state_file) == read_file(fs::path(state_file).replace_extension("new")));

    write_file(state_file, image.bytes());
    EXPECT_EQ(run().shown, "Couldn't restart|");
}

}  // namespace
}  // namespace mge::test
