// A DOS program keeps writing files while the user acts on the machine: takes the floppy out, puts another
// one in, puts the same image into the other drive, resets, saves the machine and goes on from the save, or
// ends the program. Every image then holds each file that DOS had finished, whole, and nothing of another
// disk. The program is tests/guest/dos_ejectw.asm.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "base/encoding.h"
#include "core/cpu/cpu.h"
#include "machine/machine.h"
#include "machine/statefile/state_file.h"
#include "storage/disk_binding.h"
#include "support/disk_images.h"
#include "support/dos_console.h"
#include "support/fat12.h"
#include "support/rig.h"

namespace mge::test {
namespace {

namespace memory = platform::memory;
using testing::HasSubstr;

constexpr int kFiles = 40;

// File i as EJW writes it: see the program.
Bytes written_file(int i) {
    const std::size_t size = (i & 7) == 7 ? 40000 : 300 + (1237 * i) % 9000;
    Bytes file(size);
    for (std::size_t j = 0; j < size; ++j) {
        file[j] = static_cast<u8>((j & 0xFF) + 11 * (j >> 8) + 37 * i);
    }
    return file;
}

std::string file_name(int i) {
    return "F" + std::to_string(i / 10) + std::to_string(i % 10) + ".DAT";
}

// The last file that the program says is on its disk, counted from 1; 0 before the first.
int files_done() {
    const std::string screen = screen_text();
    const std::size_t at = screen.rfind("OK ");
    return at == std::string::npos ? 0 : number_after(screen.substr(at), "OK ") + 1;
}

// A 2HD floppy of 1 KB sectors, as the DOS's own.
Bytes empty_2hd() {
    Fat12Format format = floppy_format(kFloppy2HD, 1, 192, 0xFE, 2);
    format.label = "DATA";
    format.serial = 0x1234;
    return fat12_empty_volume(format);
}

bool is_d88(std::string_view name) {
    return name.ends_with(".d88");
}

// The sectors of a floppy's image as it stands in the folder.
Bytes floppy_sectors(const Rig& rig, std::string_view name) {
    const Bytes image = read_file(rig.dir / name);
    return is_d88(name) ? d88_contents(image, kFloppy2HD) : image;
}

// The first `count` files in the root of the volume, each whole.
void expect_root_files(std::span<const u8> volume, int count) {
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(fat12_root_file(volume, file_name(i)), written_file(i)) << file_name(i);
    }
}

// Every file of the volume, as CHKDSK would find it: those that it held before, the directory and all 40.
void expect_whole_volume(std::span<const u8> volume, std::span<const u8> before, std::string_view folder) {
    auto expected = fat12_all_files(before);
    ASSERT_TRUE(expected.has_value());
    const std::string prefix = folder.empty() ? "" : std::string(folder) + "\\";
    if (!folder.empty()) {
        (*expected)[std::string(folder)] = {};
    }
    for (int i = 0; i < kFiles; ++i) {
        (*expected)[prefix + file_name(i)] = written_file(i);
    }
    const auto found = fat12_all_files(volume);
    ASSERT_TRUE(found.has_value()) << "the volume does not hold together";
    EXPECT_EQ(found->size(), expected->size());
    for (const auto& [name, contents] : *expected) {
        EXPECT_TRUE(found->contains(name) && found->at(name) == contents) << name;
    }
}

class DosEjectWrite : public DosTest {
protected:
    void SetUp() override {
        DosTest::SetUp();
        if (!IsSkipped()) {
            system_ = dos_floppy_with({{"dos_ejectw", "EJW"}});
        }
    }

    // A fresh machine booted from the DOS's floppy, with `floppy_b` in B: when it is named.
    void boot(std::string_view floppy_b = {}, const Bytes& contents_b = {},
              const std::function<void(Rig&)>& before = {}) {
        rig_.reset();
        rig_ = std::make_unique<Rig>();
        if (before) {
            before(*rig_);
        }
        ASSERT_TRUE(boot_dos(*rig_, system_)) << screen_text();
        if (!floppy_b.empty()) {
            diskbind_insert_fdd(1, rig_->dir.put(floppy_b, make_image(floppy_b, kFloppy2HD, contents_b)));
        }
    }

    // Starts EJW and waits until it has finished `files`.
    void start_writing(std::string_view where, int files) {
        type_line(*rig_, "EJW " + std::string(where));
        ASSERT_TRUE(rig_->run_until([&] { return files_done() >= files; }, 20)) << screen_text();
    }

    std::unique_ptr<Rig> rig_;
    Bytes system_;
};

// The user acts on B: while the program writes into its root: the image keeps every file that DOS had
// finished, and after the act nothing more reaches it. A reset lets DOS come up again and write all of them.
TEST_F(DosEjectWrite, AFloppyTakenOutOrChangedOrAMachineResetWhileDosWrites) {
    enum class Act { Eject, Change, Reset };
    struct Case {
        const char* image;
        Act act;
    };
    const Case cases[] = {
        {"b.hdm", Act::Eject},  {"b.d88", Act::Eject}, {"b.hdm", Act::Change},
        {"b.d88", Act::Change}, {"b.hdm", Act::Reset}, {"b.d88", Act::Reset},
    };
    const Bytes blank = empty_2hd();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.image) + " act " + std::to_string(static_cast<int>(c.act)));
        boot(c.image, blank);
        start_writing("B:", 6);
        const int done = files_done();
        switch (c.act) {
            case Act::Eject:
                diskbind_change_fdd(1, "");
                break;
            case Act::Change:
                diskbind_change_fdd(
                    1, rig_->dir.put(std::string("new-") + c.image, make_image(c.image, kFloppy2HD, blank)));
                break;
            case Act::Reset:
                machine_save_memswitch();
                machine_reset();
                break;
        }
        const Bytes at_act = read_file(rig_->dir / c.image);
        expect_root_files(floppy_sectors(*rig_, c.image), done);
        if (c.act == Act::Reset) {
            ASSERT_TRUE(rig_->run_until(at_prompt, 20)) << screen_text();
            run_command(*rig_, "EJW B:", 60);
            EXPECT_THAT(screen_text(), HasSubstr("ALL DONE"));
            expect_root_files(floppy_sectors(*rig_, c.image), kFiles);
        } else {
            rig_->run_seconds(3);
            EXPECT_TRUE(read_file(rig_->dir / c.image) == at_act) << "written after it left the drive";
        }
    }
}

// The image in B: is deleted on the host while DOS writes to it: DOS is told of a failure, and the file is
// not made again. Put back as it was, it takes the rest when DOS retries.
TEST_F(DosEjectWrite, AnImageDeletedOnTheHostWhileDosWritesAndPutBack) {
    for (const char* name : {"b.hdm", "b.d88"}) {
        SCOPED_TRACE(name);
        const Bytes blank = empty_2hd();
        boot(name, blank);
        start_writing("B:", 4);
        const std::filesystem::path image = rig_->dir / name;
        const Bytes kept = read_file(image);
        std::filesystem::remove(image);
        ASSERT_TRUE(rig_->run_until([] { return screen_text().find("(R)etry") != std::string::npos; }, 5))
            << screen_text();
        EXPECT_FALSE(std::filesystem::exists(image));
        write_file(image, kept);
        press(*rig_, strokes_for("R").front());
        ASSERT_TRUE(rig_->run_until(at_prompt, 60)) << screen_text();
        EXPECT_THAT(screen_text(), HasSubstr("ALL DONE"));
        expect_whole_volume(floppy_sectors(*rig_, name), blank, "");
    }
}

// A floppy chosen for B: is on its way in (the picker's delay) when the machine is saved; the machine gone
// on from the save has it in the drive, and DOS reads it rather than what it kept of the disk before, which
// was a copy of the same formatted disk: only the drive's ready line tells DOS of the change.
TEST_F(DosEjectWrite, AFloppyOnItsWayInWhenTheMachineIsSaved) {
    Bytes first = empty_2hd();
    ASSERT_TRUE(fat12_add_root_file(first, "ONE.TXT", written_file(1)));
    Bytes second = empty_2hd();
    ASSERT_TRUE(fat12_add_root_file(second, "TWO.TXT", written_file(2)));
    for (const int frames : {0, 1, 5, 19}) {
        SCOPED_TRACE(std::to_string(frames) + " frames after the choice");
        boot("b1.hdm", first);
        EXPECT_THAT(run_command(*rig_, "DIR B:"), HasSubstr("\nONE      TXT ")) << screen_text();
        diskbind_change_fdd(1, rig_->dir.put("b2.hdm", second));
        rig_->run_frames(frames);
        const std::string state = internal_path(rig_->dir / "ejw.sav");
        ASSERT_TRUE(snap_save(state));
        rig_->power_off();
        rig_->power_on();
        ASSERT_EQ(snap_load(state), kSnapOk);
        rig_->run_seconds(1);
        const std::string listing = run_command(*rig_, "DIR B:");
        EXPECT_THAT(listing, HasSubstr("\nTWO      TXT ")) << screen_text();
        EXPECT_THAT(listing, testing::Not(HasSubstr("ONE"))) << screen_text();
        run_command(*rig_, "COPY A:\\AUTOEXEC.BAT B:\\");
        EXPECT_TRUE(read_file(rig_->dir / "b1.hdm") == first) << "the first disk was written";
        const Bytes now = read_file(rig_->dir / "b2.hdm");
        EXPECT_EQ(fat12_root_file(now, "TWO.TXT"), written_file(2));
        EXPECT_EQ(fat12_root_file(now, "AUTOEXEC.BAT"), fat12_root_file(system_, "AUTOEXEC.BAT"));
    }
}

// The image in A:, from which DOS runs and onto which it writes, is put into B: as well halfway: DOS goes on
// writing through A: and then reads the folder through B:. The image holds everything, as CHKDSK would want.
TEST_F(DosEjectWrite, TheSameImageInTheOtherDriveWhileDosWritesThroughTheFirst) {
    for (const char* name : {"system.hdm", "system.d88"}) {
        SCOPED_TRACE(name);
        rig_.reset();
        rig_ = std::make_unique<Rig>();
        rig_->power_on();
        const std::string path = rig_->dir.put(name, make_image(name, kFloppy2HD, system_));
        diskbind_insert_fdd(0, path);
        ASSERT_TRUE(rig_->run_until(at_prompt, 30)) << screen_text();
        start_writing("A:\\SUB", 4);
        diskbind_change_fdd(1, path);
        ASSERT_TRUE(rig_->run_until(at_prompt, 60)) << screen_text();
        EXPECT_THAT(screen_text(), HasSubstr("ALL DONE"));
        run_command(*rig_, "DIR B:\\SUB");
        const std::string listing = screen_text();
        EXPECT_THAT(listing, HasSubstr("\nF39      DAT        40,000 ")) << screen_text();
        EXPECT_THAT(listing, HasSubstr("40 file(s)")) << screen_text();
        expect_whole_volume(floppy_sectors(*rig_, name), system_, "SUB");
    }
}

// The machine is saved while DOS fills a folder on a floppy or a hard disk, and the power goes off; a machine
// started afresh from the save goes on, and the disk ends with every file in it.
TEST_F(DosEjectWrite, SavedWhileDosWritesAndGoneOnFromTheSave) {
    struct Case {
        const char* where;
        const char* floppy;
        const DosHardDisk* hard_disk;
    };
    const Case cases[] = {
        {"B:\\SUB", "b.hdm", nullptr},
        {"B:\\SUB", "b.d88", nullptr},
        {"C:\\SUB", nullptr, &kDosHardDisks[0]},
        {"C:\\SUB", nullptr, &kDosHardDisks[1]},
    };
    const Bytes blank = empty_2hd();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where + std::string(" ") + (c.floppy ? c.floppy : c.hard_disk->name));
        if (c.floppy) {
            boot(c.floppy, blank);
        } else {
            boot({}, {}, [&](Rig& rig) { attach_hard_disk(rig, *c.hard_disk); });
        }
        start_writing(c.where, 5);
        const std::string state = internal_path(rig_->dir / "ejw.sav");
        ASSERT_TRUE(snap_save(state));
        rig_->power_off();
        rig_->power_on();
        ASSERT_EQ(snap_load(state), kSnapOk);
        ASSERT_TRUE(rig_->run_until(at_prompt, 60)) << screen_text();
        EXPECT_THAT(screen_text(), HasSubstr("ALL DONE"));
        if (c.floppy) {
            expect_whole_volume(floppy_sectors(*rig_, c.floppy), blank, "SUB");
        } else {
            const Bytes image = read_file(rig_->dir / c.hard_disk->name);
            const std::size_t partition =
                c.hard_disk->header_size + fat12_partition_offset(c.hard_disk->shape);
            const Bytes fresh = fat12_partitioned_disk(c.hard_disk->shape);
            expect_whole_volume(std::span(image).subspan(partition),
                                std::span(fresh).subspan(fat12_partition_offset(c.hard_disk->shape)), "SUB");
        }
    }
}

// The program is told to end (the window's close, SIGTERM) while DOS writes to B:, and is started again: it
// goes on from where it ended, and the disk ends with every file in it.
TEST_F(DosEjectWrite, EndedWhileDosWritesAndResumed) {
    const Bytes blank = empty_2hd();
    boot("b.d88", blank);
    rig_->dir.put(edition.config_file, "[" + std::string(edition.name) + "]\ne_resume=true\ns_NOWAIT=true\n");
    type_line(*rig_, "EJW B:");
    ASSERT_TRUE(rig_->run_until([] { return files_done() >= 3; }, 20)) << screen_text();
    ASSERT_TRUE(snap_save(internal_path(rig_->dir / (std::string(edition.name) + ".sav"))));

    // The first run ends after three more files, the second where the program says it is done.
    int runs = 0;
    int done_at_end = 0;
    memory::on_idle([&] {
        if (cpu_now() == 0) {
            return;
        }
        const int done = files_done();
        if ((runs == 0 && done >= 6) || (runs == 1 && at_prompt())) {
            done_at_end = done;
            memory::post_message({platform::MessageKind::Quit});
        }
    });
    rig_->run_program();
    EXPECT_GE(done_at_end, 6);
    expect_root_files(floppy_sectors(*rig_, "b.d88"), done_at_end);
    ++runs;
    rig_->run_program();
    memory::on_idle(nullptr);
    EXPECT_THAT(screen_text(), HasSubstr("ALL DONE"));
    expect_whole_volume(floppy_sectors(*rig_, "b.d88"), blank, "");
}

}  // namespace
}  // namespace mge::test
