// A real DOS puts a large file through its file services, on floppies and hard disks, copies it between
// drives, and notices when the floppy in a drive is changed. The program that writes and checks the file is
// tests/guest/dos_files.asm; the test checks the images as well, against the file worked out here.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "core/settings/config.h"
#include "storage/disk_binding.h"
#include "support/disk_images.h"
#include "support/dos_console.h"
#include "support/fat12.h"
#include "support/rig.h"

namespace mge::test {
namespace {

using testing::HasSubstr;
using testing::Not;

constexpr std::size_t kFileSize = 330000;

// What DOSFILE W writes: see the program.
Bytes expected_file() {
    Bytes file(kFileSize);
    for (std::size_t i = 0; i < file.size(); ++i) {
        const std::size_t block = (i >> 8) & 0xFFFF;
        u8 mix = static_cast<u8>(3 * (block & 0xFF) + 17 * (block >> 8) + 0x5A);
        if (block >= 0x24B && block < 0x25E) {
            mix ^= 0xA5;
        }
        file[i] = static_cast<u8>(i & 0xFF) ^ mix;
    }
    return file;
}

std::span<const u8> text(std::string_view contents) {
    return {reinterpret_cast<const u8*>(contents.data()), contents.size()};
}

// A 2HD floppy of 1 KB sectors, as the DOS's own.
Bytes empty_2hd(std::string_view label, u32 serial) {
    Fat12Format format = floppy_format(kFloppy2HD, 1, 192, 0xFE, 2);
    format.label = label;
    format.serial = serial;
    return fat12_empty_volume(format);
}

class DosFiles : public DosSessionTest {
protected:
    void SetUp() override {
        DosSessionTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        system_ = dos_floppy_with({{"dos_files", "DOSFILE"}});
    }

    std::string run(std::string_view command) { return run_command(*rig_, command, 20); }
};

TEST_F(DosFiles, ALargeFileOnAFloppyIsWrittenReadOverwrittenAndKept) {
    boot();
    EXPECT_THAT(run("DOSFILE W A:\\BIG.DAT"), HasSubstr("WRITE OK")) << screen_text();
    EXPECT_EQ(fat12_root_file(image(kDosFloppy), "BIG.DAT"), expected_file());
}

TEST_F(DosFiles, ALargeFileOnTheSecondDriveInEachFormat) {
    struct Floppy {
        const char* name;  // its extension chooses the kind of image
        DiskShape shape;
        std::size_t header_size;
        Fat12Format format;
    };
    const Floppy floppies[] = {
        {"b.hdm", kFloppy2HD, 0, floppy_format(kFloppy2HD, 1, 192, 0xFE, 2)},
        {"b.hdm", kFloppy2HC, 0, floppy_format(kFloppy2HC, 1, 224, 0xF9, 7)},
        {"b.fdi", kFloppy2HC, kFdiHeaderSize, floppy_format(kFloppy2HC, 1, 224, 0xF9, 7)},
        {"b.fdi", kFloppy2DD, kFdiHeaderSize, floppy_format(kFloppy2DD, 2, 112, 0xF9, 3)},
        {"b.fdi",
         {80, 2, 8, 512, 0x70},
         kFdiHeaderSize,
         floppy_format({80, 2, 8, 512, 0x70}, 2, 112, 0xFB, 2)},
        {"b.hdm", kFloppy144, 0, floppy_format(kFloppy144, 1, 224, 0xF0, 9)},
        {"b.d88", kFloppy2HD, 0, floppy_format(kFloppy2HD, 1, 192, 0xFE, 2)},
        {"b.d88", kFloppy2DD, 0, floppy_format(kFloppy2DD, 2, 112, 0xF9, 3)},
    };
    for (const Floppy& floppy : floppies) {
        SCOPED_TRACE(testing::Message()
                     << floppy.name << " " << floppy.shape.sectors << "x" << floppy.shape.sector_size);
        boot(floppy.format.media == 0xF0);
        const Bytes sectors = fat12_empty_volume(floppy.format);
        diskbind_insert_fdd(1, rig_->dir.put(floppy.name, make_image(floppy.name, floppy.shape, sectors)));
        EXPECT_THAT(run("DOSFILE W B:\\BIG.DAT"), HasSubstr("WRITE OK")) << screen_text();
        const Bytes written = std::string_view(floppy.name).ends_with(".d88")
                                  ? d88_contents(image(floppy.name), floppy.shape)
                                  : slice(image(floppy.name), floppy.header_size, floppy.shape.size());
        EXPECT_EQ(fat12_root_file(written, "BIG.DAT"), expected_file());
    }
}

TEST_F(DosFiles, ALargeFileOnAHardDiskIsWrittenReadOverwrittenAndKept) {
    for (const DosHardDisk& hard_disk : kDosHardDisks) {
        SCOPED_TRACE(hard_disk.name);
        boot(false, [&](Rig& rig) { attach_hard_disk(rig, hard_disk); });
        EXPECT_THAT(run("DOSFILE W C:\\BIG.DAT"), HasSubstr("WRITE OK")) << screen_text();
        EXPECT_THAT(run("DOSFILE V C:\\BIG.DAT"), HasSubstr("VERIFY OK")) << screen_text();
        EXPECT_EQ(hard_disk_file(*rig_, hard_disk, "BIG.DAT"), expected_file());
    }
}

// COPY to an empty floppy in B: and back, RENAME and DEL, and the free space that DIR and INT 21h report
// against the FATs of the images.
TEST_F(DosFiles, CopyToTheSecondDriveAndBackRenameDeleteAndFreeSpace) {
    boot();
    diskbind_insert_fdd(1, rig_->dir.put("b.hdm", empty_2hd("SECOND", 0x11)));
    EXPECT_THAT(run("DOSFILE W A:\\BIG.DAT"), HasSubstr("WRITE OK")) << screen_text();
    EXPECT_THAT(run("COPY A:\\BIG.DAT B:\\"), HasSubstr("=>> B:\\BIG.DAT")) << screen_text();
    EXPECT_THAT(run("DOSFILE V B:\\BIG.DAT"), HasSubstr("VERIFY OK")) << screen_text();
    EXPECT_THAT(run("COPY B:\\BIG.DAT A:\\BACK.DAT"), HasSubstr("=>> A:\\BACK.DAT")) << screen_text();
    EXPECT_THAT(run("DOSFILE V A:\\BACK.DAT"), HasSubstr("VERIFY OK")) << screen_text();
    EXPECT_EQ(fat12_root_file(image("b.hdm"), "BIG.DAT"), expected_file());
    EXPECT_EQ(fat12_root_file(image(kDosFloppy), "BACK.DAT"), expected_file());

    run("REN B:\\BIG.DAT OTHER.DAT");
    run("DEL A:\\BACK.DAT");
    const Bytes image_b = image("b.hdm");
    EXPECT_FALSE(fat12_root_file(image_b, "BIG.DAT").has_value());
    EXPECT_EQ(fat12_root_file(image_b, "OTHER.DAT"), expected_file());
    const std::string listing_b = run("DIR B:");
    EXPECT_THAT(listing_b, HasSubstr("\nOTHER    DAT       330,000 ")) << screen_text();
    EXPECT_THAT(listing_b, Not(HasSubstr("BIG"))) << screen_text();
    EXPECT_THAT(listing_b, HasSubstr(with_commas(fat12_free_bytes(image_b)) + " bytes free"))
        << screen_text();

    const Bytes image_a = image(kDosFloppy);
    EXPECT_FALSE(fat12_root_file(image_a, "BACK.DAT").has_value());
    const std::string listing_a = run("DIR A:");
    EXPECT_THAT(listing_a, Not(HasSubstr("BACK"))) << screen_text();
    EXPECT_THAT(listing_a, HasSubstr(with_commas(fat12_free_bytes(image_a)) + " bytes free"))
        << screen_text();
    EXPECT_THAT(run("DOSFILE F B:"), HasSubstr("FREE " + std::to_string(fat12_free_bytes(image_b) / 1024) +
                                               " SPC 1 BPS 1024 CLUSTERS 1221"))
        << screen_text();
}

// A floppy changed in B: between two commands: DOS reads the new disk's directory and FAT, and what it then
// writes goes onto the new disk without harm to the files there, and not onto the old one. Taken out and
// put in a second later, or exchanged between two frames as a file dropped on the window is; and with a
// label and serial number of its own, or as another copy of one formatted disk, where the drive's ready line
// is all that tells DOS of the change.
TEST_F(DosFiles, AFloppyChangedInTheSecondDriveIsNoticed) {
    struct Change {
        const char* how;
        bool at_once;
        const char* label;
        u32 serial;
    };
    const Change changes[] = {
        {"another disk, taken out and put in", false, "SECOND", 0x42},
        {"another disk, exchanged at once", true, "SECOND", 0x42},
        {"a copy of the same disk", false, "FIRST", 0x21},
    };
    const Bytes big = expected_file();
    for (const Change& change : changes) {
        SCOPED_TRACE(change.how);
        Bytes first_disk = empty_2hd("FIRST", 0x21);
        ASSERT_TRUE(fat12_add_root_file(first_disk, "ONE.TXT", text("first disk\r\n")));
        Bytes second_disk = empty_2hd(change.label, change.serial);
        ASSERT_TRUE(fat12_add_root_file(second_disk, "TWO.DAT", std::span(big).first(70000)));
        boot();
        diskbind_insert_fdd(1, rig_->dir.put("b1.hdm", first_disk));
        EXPECT_THAT(run("DIR B:"), HasSubstr("\nONE      TXT ")) << screen_text();
        EXPECT_THAT(run("TYPE B:\\ONE.TXT"), HasSubstr("first disk")) << screen_text();

        const std::string second = rig_->dir.put("b2.hdm", second_disk);
        if (change.at_once) {
            diskbind_insert_fdd(1, second);
        } else {
            diskbind_change_fdd(1, "");
            rig_->run_seconds(1);
            diskbind_change_fdd(1, second);
        }
        const std::string listing = run("DIR B:");
        EXPECT_THAT(listing, HasSubstr("\nTWO      DAT        70,000 ")) << screen_text();
        EXPECT_THAT(listing, Not(HasSubstr("ONE"))) << screen_text();
        EXPECT_THAT(listing, HasSubstr(std::string("Volume in drive B is ") + change.label)) << screen_text();
        run("COPY A:\\AUTOEXEC.BAT B:\\");

        EXPECT_EQ(image("b1.hdm"), first_disk) << "the first disk was written";
        const Bytes image_2 = image("b2.hdm");
        EXPECT_EQ(fat12_root_file(image_2, "TWO.DAT"), Bytes(big.begin(), big.begin() + 70000));
        EXPECT_EQ(fat12_root_file(image_2, "AUTOEXEC.BAT"), fat12_root_file(system_, "AUTOEXEC.BAT"));
    }
}

// A write-protected disk in B: refuses a COPY, and an empty drive answers not ready: DOS says so, and shows
// no directory that it kept from before.
TEST_F(DosFiles, AProtectedAndAnEmptySecondDriveAreReported) {
    Bytes disk_b = empty_2hd("FIRST", 0x21);
    ASSERT_TRUE(fat12_add_root_file(disk_b, "ONE.TXT", text("first disk\r\n")));
    boot();
    diskbind_insert_fdd(1, rig_->dir.put("b.hdm", disk_b), FloppyTypeCode::ByExtension, true);
    EXPECT_THAT(run("DIR B:"), HasSubstr("\nONE      TXT ")) << screen_text();
    type_line(*rig_, "COPY A:\\AUTOEXEC.BAT B:\\");
    rig_->run_seconds(5);
    EXPECT_THAT(screen_text(), HasSubstr("write-protection violation")) << screen_text();
    EXPECT_EQ(image("b.hdm"), disk_b);
    type_line(*rig_, "A");
    rig_->run_until(at_prompt, 10);

    diskbind_change_fdd(1, "");
    rig_->run_seconds(1);
    type_line(*rig_, "DIR B:");
    rig_->run_seconds(5);
    const std::string screen = screen_text();
    const std::string after = screen.substr(screen.rfind("DIR B:"));
    EXPECT_THAT(after, Not(HasSubstr("\nONE      TXT "))) << screen;
    EXPECT_THAT(after, HasSubstr("not ready")) << screen;
}

}  // namespace
}  // namespace mge::test
