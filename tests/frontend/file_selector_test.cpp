// The file selector and the disk-image pickers, on real folders.

#include "frontend/dialogs/file_selector.h"

#include "base/host_file.h"
#include "frontend/ui_test.h"
#include "storage/floppy_drive.h"
#include "support/disk_images.h"

namespace mge::test {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;

constexpr ItemId kFolderName = 9;
constexpr ItemId kParent = 10;
constexpr ItemId kList = 11;
constexpr ItemId kFileName = 12;

class FileSelector : public UiTest {
protected:
    static std::vector<std::string> rows() {
        std::vector<std::string> names;
        for (const DialogLabel& row : std::get<ListBoxState>(dlg_find_item(kList)->state).rows) {
            names.emplace_back(row.text.view());
        }
        return names;
    }

    // Rows are 12 dots high and are counted from the top of the visible part: row 2 is tapped at y
    // = 8 + 24 = 32.
    void tap_row(int row) { tap(on(kList, 100, 8 + row * 12)); }

    // The first tap selects the row and the second, on the same row, opens it: a folder is entered
    // and a file is chosen.
    void open_row(int row) {
        tap_row(row);
        tap_row(row);
    }

    // Hands over the script before starting the selector, because filedlg_run returns only when
    // the dialog has closed. The result is empty if no file was chosen.
    static std::optional<Path> run(std::string_view start, std::function<void()> script) {
        constexpr std::string_view kExtensions[] = {"d88"};
        when_modal(std::move(script));
        return filedlg_run({"", "", kExtensions}, start);
    }
};

TEST_F(FileSelector, ListsFoldersThenMatchingFilesAndInsertsTheChosenOneInBothPrograms) {
    for (const char* name : {"b.D88", "A.d88", "x.txt", "disk.hdi"}) {
        rig.dir.put(name, "");
    }
    rig.dir.put("表/ソ.fdi", make_fdi(kFloppy2HD));
    when_modal([&] {
        // The extension is matched without regard to case, so b.D88 is listed. In Shift-JIS the
        // second byte of 表, like that of ソ below, equals a backslash, which must not be taken for
        // a path separator.
        EXPECT_THAT(rows(), ElementsAre(str_from_utf8("表"), "A.d88", "b.D88"));
        tap_item(rig, kIdOk);  // nothing is selected
        tap_row(2);
        // Selecting a folder leaves the file name in its box, yet OK then enters the folder and
        // does not open b.D88. Only entering it clears the box.
        tap_row(0);
        EXPECT_EQ(text_of(kFileName), "b.D88");
        tap_item(rig, kIdOk);
        EXPECT_EQ(text_of(kFolderName), str_from_utf8("表"));
        EXPECT_EQ(text_of(kFileName), "");
        open_row(0);
    });
    choose_menu(rig, {"FDD2", "Open..."});
    rig.run_frames(21);
    const Path inserted = fdd_get_drive(1)->path;
    EXPECT_EQ(path_file_name(inserted), str_from_utf8("ソ.fdi"));

    // The selector now starts in the inserted disk's folder with its name filled in. Another file
    // is selected before Cancel, to show that the drive keeps its disk.
    when_modal([&] {
        EXPECT_EQ(text_of(kFileName), str_from_utf8("ソ.fdi"));
        tap_item(rig, kParent);
        EXPECT_EQ(rows().size(), 3U);
        tap_row(1);
        tap_item(rig, kIdCancel);
    });
    choose_menu(rig, {"FDD2", "Open..."});
    EXPECT_EQ(fdd_get_drive(1)->path.view(), inserted.view());
    choose_menu(rig, {"FDD2", "Eject"});
    EXPECT_TRUE(fdd_get_drive(1)->path.empty());
}

TEST_F(FileSelector, AHardDiskIsNotedForTheNextReset) {
    rig.dir.put("a.d88", "");
    rig.dir.put("b.hdi", "");
    // The picker for hard disks leaves out a.d88, so b.hdi is row 0.
    when_modal([&] { open_row(0); });
    choose_menu(rig, {"HDD", "SASI2", "Open..."});
    EXPECT_EQ(path_file_name(machine_config.hard_disks[1]), "b.hdi");
    EXPECT_TRUE(config_changes & kMachineConfigChanged);
    choose_menu(rig, {"HDD", "SASI2", "Remove"});
    EXPECT_TRUE(machine_config.hard_disks[1].empty());
}

// The disk in the drive is named in the file-name box, so Open alone takes it again, however far down it is.
TEST_F(FileSelector, OpensTheNamedDiskAtOnceAndShowsItsRow) {
    std::string start;
    // The numbers run from 100 to 119, all with three digits, so the order of the names is the
    // order of n and c115.d88 is row 15.
    for (int n = 0; n < 20; ++n) {
        const std::string path = rig.dir.put("c" + std::to_string(100 + n) + ".d88", "");
        if (n == 15) {
            start = path;
        }
    }
    const auto chosen = run(start, [&] {
        EXPECT_EQ(text_of(kFileName), "c115.d88");
        EXPECT_EQ(dlg_send_item(DLGMSG_GET_VALUE, kList), 15);
        // Row 15 lies below the first screenful, so the list must have scrolled to show it.
        EXPECT_GT(std::get<ListBoxState>(dlg_find_item(kList)->state).top_row, 0);
        tap_item(rig, kIdOk);
    });
    ASSERT_TRUE(chosen);
    EXPECT_EQ(path_file_name(*chosen), "c115.d88");
}

TEST_F(FileSelector, FollowsLinksPassesColonsAndStopsAtTheRoot) {
    const std::string start = rig.dir.put("top/a:b/c:/x:y.d88", "");
    // The link's target is relative to the folder that holds the link, top. It is listed like a
    // folder, while the broken link made next is not listed at all.
    fs::create_directory_symlink("a:b/c:", rig.dir / "top/link");
    fs::create_symlink("nowhere", rig.dir / "top/broken.d88");
    run(start, [&] {
        EXPECT_EQ(text_of(kFileName), "x:y.d88");
        for (const char* folder : {"c:", "a:b"}) {
            EXPECT_EQ(text_of(kFolderName), folder);
            tap_item(rig, kParent);
        }
        EXPECT_THAT(rows(), ElementsAre("a:b", "link"));
        open_row(1);
        EXPECT_THAT(rows(), ElementsAre("x:y.d88"));

        // A path has fewer folders than characters, so this many steps surely reach the root, and
        // the surplus ones must leave the selector there.
        for (std::size_t step = 0; step < start.size(); ++step) {
            tap_item(rig, kParent);
        }
        EXPECT_EQ(text_of(kFolderName), "/");
        EXPECT_THAT(rows(), testing::Contains("usr"));
        tap_item(rig, kIdCloseBox);
    });
}

// A disk named from the program's folder may be reached through "." and "..": the parent is still above.
TEST_F(FileSelector, TheParentOfADotFolderLiesAbove) {
    rig.dir.put("sub/a.d88", "");
    rig.dir.put("other.d88", "");
    const std::string program_folder = rig.dir.path().filename().string();
    // Cutting the last part off "sub/../sub" twice would lead to "sub", below the program's
    // folder. Two real steps lead from sub to the program's folder and then to the one above,
    // where the program's folder is itself a row.
    const struct {
        const char* start;
        int steps_up;  // to the folder that holds the program's
    } cases[] = {{"sub/../sub/a.d88", 2}, {"./other.d88", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        run(c.start, [&] {
            for (int step = 0; step < c.steps_up; ++step) {
                tap_item(rig, kParent);
            }
            EXPECT_THAT(rows(), testing::Contains(program_folder));
            tap_item(rig, kIdCancel);
        });
    }
}

TEST_F(FileSelector, OffersNoNameThatTheEncodingCannotHoldInBothPrograms) {
    for (const char* name : {"\xFF.d88", "😀.d88", "a\\b.d88", "한.d88"}) {
        rig.dir.put(name, "");
    }
    run("", [&] {
        EXPECT_EQ(rows().size(), edition.name == "MarigoldEngineCE" ? 1U : 0U);
        rig.key_down(kF11);
    });
}

TEST_F(FileSelector, APathThatDoesNotFitIsNotChosen) {
    const std::string folder(150, 'f');
    // One character is kept for the terminator and one for the slash, so the full path of the
    // fitting name has exactly kMaxPath - 1 characters.
    const std::size_t room = kMaxPath - 1 - (rig.dir / folder).string().size() - 1;
    const std::string fitting = std::string(room - 4, 'c') + ".d88";
    const std::string start = rig.dir.put(folder + "/" + fitting, "the right one");
    // This path is four characters longer. Cut to the limit it would equal the fitting one, and
    // the wrong file would be opened unnoticed.
    rig.dir.put(folder + "/" + fitting + ".d88", "cut, its path would name the other");
    fs::create_directory(rig.dir / folder / folder);

    const auto chosen = run(start, [&] {
        open_row(0);
        // Neither the nested folder in row 0 nor the longer name in row 2 fits, so the dialog
        // stays open on the same three rows.
        open_row(2);
        ASSERT_TRUE(ui_is_open());
        EXPECT_EQ(rows().size(), 3U);
        open_row(1);
    });
    ASSERT_TRUE(chosen);
    // "the right one" has 13 bytes, and the other file's text is longer.
    EXPECT_EQ(hf_get_size(hf_open_read(*chosen)), 13U);
}

}  // namespace
}  // namespace mge::test
