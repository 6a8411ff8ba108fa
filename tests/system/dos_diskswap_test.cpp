// A user's floppies of every shape go through drive B: one after another under a real DOS, between
// commands: each is read as itself, takes a file, and keeps what it held, and no disk gets another's FAT or
// directory; disks that the DOS cannot use are refused and leave the prompt usable. Directories several
// levels deep hold a large file, large files go between D88 disks and between a hard disk and the floppies,
// a protected disk refuses a copy that the next disk takes, and the files carry the calendar's time. The test
// walks every chain of the images afterwards.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "core/settings/config.h"
#include "platform/memory/host.h"
#include "storage/disk_binding.h"
#include "support/disk_images.h"
#include "support/dos_console.h"
#include "support/fat12.h"
#include "support/rig.h"

namespace mge::test {
namespace {

using testing::HasSubstr;
using testing::Not;

std::span<const u8> text(std::string_view contents) {
    return {reinterpret_cast<const u8*>(contents.data()), contents.size()};
}

// Bytes that no shift by a sector or a cluster leaves the same, and in which no two sectors are alike.
Bytes pattern(std::size_t size, u8 seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<u8>(i % 251 + seed + 3 * (i >> 9));
    }
    return bytes;
}

constexpr DiskShape kFloppy640{80, 2, 8, 512, 0x70};

struct Floppy {
    const char* name;  // its extension chooses the kind of image
    DiskShape shape;
    std::size_t header_size;
    Fat12Format format;
};

// The sectors of a floppy's image as it stands.
Bytes sectors_of(const Floppy& floppy, std::span<const u8> image) {
    return std::string_view(floppy.name).ends_with(".d88")
               ? d88_contents(image, floppy.shape)
               : slice(image, floppy.header_size, floppy.shape.size());
}

class DosDiskSwap : public DosSessionTest {
protected:
    void SetUp() override {
        DosSessionTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        system_ = dos_floppy_with({});
    }

    std::string run(std::string_view command) { return run_command(*rig_, command, 30); }
};

// Each disk comes in as the user changes it, taken out and put in, and a second disk of another shape follows
// it. DIR shows the disk's own file and its own label, COPY puts a file on it, and on the host the image
// then holds both whole, in a volume that holds together; what it held before it went is what it holds after.
TEST_F(DosDiskSwap, FloppiesOfEveryShapeChangedInTheSecondDrive) {
    const Floppy floppies[] = {
        {"s0.hdm", kFloppy2HD, 0, floppy_format(kFloppy2HD, 1, 192, 0xFE, 2)},
        {"s1.fdi", kFloppy640, kFdiHeaderSize, floppy_format(kFloppy640, 2, 112, 0xFB, 2)},
        {"s2.fdi", kFloppy2DD, kFdiHeaderSize, floppy_format(kFloppy2DD, 2, 112, 0xF9, 3)},
        {"s3.hdm", kFloppy144, 0, floppy_format(kFloppy144, 1, 224, 0xF0, 9)},
        {"s4.d88", kFloppy2DD, 0, floppy_format(kFloppy2DD, 2, 112, 0xF9, 3)},
        {"s5.hdm", kFloppy2HC, 0, floppy_format(kFloppy2HC, 1, 224, 0xF9, 7)},
        {"s6.d88", kFloppy2HD, 0, floppy_format(kFloppy2HD, 1, 192, 0xFE, 2)},
        {"s7.d88", kFloppy640, 0, floppy_format(kFloppy640, 2, 112, 0xFB, 2)},
    };
    boot(true);
    const Bytes autoexec = *fat12_root_file(system_, "AUTOEXEC.BAT");
    std::vector<Bytes> left;  // each image as it was when it left the drive
    int index = 0;
    for (const Floppy& floppy : floppies) {
        SCOPED_TRACE(floppy.name);
        const std::string label = "DISK" + std::to_string(index);
        Fat12Format format = floppy.format;
        format.label = label;
        format.serial = 0x1000 + index;
        Bytes sectors = fat12_empty_volume(format);
        const std::string own = "OWN" + std::to_string(index) + ".DAT";
        const Bytes own_file = pattern(20000 + 3000 * index, static_cast<u8>(index));
        ASSERT_TRUE(fat12_add_root_file(sectors, own, own_file));
        const std::string path = rig_->dir.put(floppy.name, make_image(floppy.name, floppy.shape, sectors));
        if (index == 0) {
            diskbind_insert_fdd(1, path);
        } else {
            diskbind_change_fdd(1, "");
            rig_->run_seconds(1);
            diskbind_change_fdd(1, path);
            rig_->run_seconds(1);
        }
        const std::string listing = run("DIR B:");
        EXPECT_THAT(listing, HasSubstr("Volume in drive B is " + label)) << screen_text();
        EXPECT_THAT(listing, HasSubstr("\nOWN" + std::to_string(index) + "     DAT ")) << screen_text();
        EXPECT_THAT(listing, Not(HasSubstr("OWN" + std::to_string(index - 1)))) << screen_text();
        run("COPY A:\\AUTOEXEC.BAT B:\\");

        const Bytes written = sectors_of(floppy, image(floppy.name));
        const auto files = fat12_all_files(written);
        ASSERT_TRUE(files.has_value()) << "the volume does not hold together";
        EXPECT_EQ(files->size(), 2U);
        EXPECT_EQ(files->count(own) ? files->at(own) : Bytes{}, own_file);
        EXPECT_EQ(files->count("AUTOEXEC.BAT") ? files->at("AUTOEXEC.BAT") : Bytes{}, autoexec);
        left.push_back(image(floppy.name));
        ++index;
    }
    for (std::size_t i = 0; i + 1 < left.size(); ++i) {
        EXPECT_EQ(image(floppies[i].name), left[i]) << floppies[i].name << " was written after it left";
    }
}

// Disks that this DOS has no use for: a 2D disk of 256-byte sectors, a D88 disk never formatted, a flat
// image whose boot sector is blank, a 1.44 MB disk in a drive that does not read them, and a 720 KB image
// without a header, which no drive takes. DIR is refused with a message, the user answers, the prompt comes
// back and DOS goes on with A:; no image is written.
TEST_F(DosDiskSwap, DisksThatCannotBeUsedAreRefusedGracefully) {
    Bytes blank_d88(688, 0);
    blank_d88[27] = 0x20;
    blank_d88[28] = 688 & 0xFF;
    blank_d88[29] = 688 >> 8;
    struct Unusable {
        const char* name;
        Bytes image;
    };
    const Unusable disks[] = {
        {"u0.fdi", make_fdi(kFloppy2D, fat12_empty_volume(floppy_format(kFloppy2D, 1, 128, 0xFE, 2)))},
        {"u1.d88", blank_d88},
        {"u2.hdm", Bytes(kFloppy2HD.size(), 0)},
        {"u3.hdm", fat12_empty_volume(floppy_format(kFloppy144, 1, 224, 0xF0, 9))},
        {"u4.hdm", fat12_empty_volume(floppy_format(kFloppy2DD, 2, 112, 0xF9, 3))},
    };
    boot();
    for (const Unusable& disk : disks) {
        SCOPED_TRACE(disk.name);
        diskbind_insert_fdd(1, rig_->dir.put(disk.name, disk.image));
        type_line(*rig_, "DIR B:");
        bool answered = false;
        for (int round = 0; round < 6 && !at_prompt(); ++round) {
            rig_->run_seconds(5);
            if (!at_prompt()) {
                type_line(*rig_, round < 3 ? "F" : "A");
                answered = true;
            }
        }
        ASSERT_TRUE(rig_->run_until(at_prompt, 10)) << screen_text();
        const std::string screen = screen_text();
        const std::string after = screen.substr(screen.rfind("DIR B:"));
        EXPECT_THAT(after, Not(HasSubstr("bytes free"))) << screen;
        EXPECT_TRUE(answered || after.find("rror") != std::string::npos) << screen;
        EXPECT_EQ(image(disk.name), disk.image);
        EXPECT_THAT(run("VER"), HasSubstr("FreeCom version")) << screen_text();
        EXPECT_THAT(run("DIR A:"), HasSubstr("COMMAND  COM")) << screen_text();
    }
}

// A path six levels deep on B:, a file of many clusters at its foot and a small one on each level; then the
// levels renamed and taken away again from the bottom up.
TEST_F(DosDiskSwap, DirectoriesSeveralLevelsDeep) {
    Fat12Format format = floppy_format(kFloppy2HD, 1, 192, 0xFE, 2);
    format.label = "DEEP";
    Bytes sectors = fat12_empty_volume(format);
    const Bytes big = pattern(150000, 7);
    ASSERT_TRUE(fat12_add_root_file(sectors, "BIG.DAT", big));
    ASSERT_TRUE(fat12_add_root_file(sectors, "NOTE.TXT", text("a note\r\n")));
    boot();
    diskbind_insert_fdd(1, rig_->dir.put("deep.hdm", sectors));

    std::string path = "B:";
    std::string dos_path;
    const char* levels[] = {"ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX"};
    for (const char* level : levels) {
        path += std::string("\\") + level;
        dos_path += (dos_path.empty() ? "" : "\\") + std::string(level);
        EXPECT_THAT(run("MD " + path), Not(HasSubstr("nable"))) << screen_text();
        run("COPY B:\\NOTE.TXT " + path + "\\N.TXT");
    }
    EXPECT_THAT(run("COPY B:\\BIG.DAT " + path + "\\BIG2.DAT"), HasSubstr("BIG2.DAT")) << screen_text();
    EXPECT_THAT(run("DIR " + path), HasSubstr("\nBIG2     DAT       150,000 ")) << screen_text();

    auto files = fat12_all_files(image("deep.hdm"));
    ASSERT_TRUE(files.has_value()) << "the volume does not hold together";
    EXPECT_EQ(files->count(dos_path + "\\BIG2.DAT") ? files->at(dos_path + "\\BIG2.DAT") : Bytes{}, big);
    std::string level_path;
    for (const char* level : levels) {
        level_path += (level_path.empty() ? "" : "\\") + std::string(level);
        EXPECT_TRUE(files->count(level_path + "\\N.TXT")) << level_path;
    }
    EXPECT_EQ(files->size(), 2U + 2 * std::size(levels) + 1);

    // From the bottom up: the files deleted and each directory removed.
    run("DEL " + path + "\\BIG2.DAT");
    for (int i = static_cast<int>(std::size(levels)) - 1; i >= 0; --i) {
        run("DEL " + path + "\\N.TXT");
        EXPECT_THAT(run("RD " + path), Not(HasSubstr("nable"))) << screen_text();
        path.resize(path.rfind('\\'));
    }
    const Bytes after = image("deep.hdm");
    files = fat12_all_files(after);
    ASSERT_TRUE(files.has_value()) << "the volume does not hold together";
    EXPECT_EQ(files->size(), 2U);
    EXPECT_EQ(fat12_free_bytes(after), fat12_free_bytes(sectors));
}

// A COPY refused by a write-protected disk in B:, after which the user puts in another disk and copies
// again: the new disk takes the file, keeps its own and holds together, and the protected one is as it was.
// With VERIFY ON, so that each write is read back.
TEST_F(DosDiskSwap, AnotherDiskAfterAWriteWasRefused) {
    const Bytes big = pattern(100000, 3);
    Fat12Format format = floppy_format(kFloppy2HD, 1, 192, 0xFE, 2);
    format.label = "LOCKED";
    format.serial = 0x51;
    Bytes locked = fat12_empty_volume(format);
    ASSERT_TRUE(fat12_add_root_file(locked, "KEEP.TXT", text("locked disk\r\n")));
    format.label = "OPEN";
    format.serial = 0x52;
    Bytes open = fat12_empty_volume(format);
    ASSERT_TRUE(fat12_add_root_file(open, "MINE.TXT", text("open disk\r\n")));
    Bytes system = system_;
    ASSERT_TRUE(fat12_add_root_file(system, "BIG.DAT", big));
    system_ = system;
    boot();
    run("VERIFY ON");
    diskbind_insert_fdd(1, rig_->dir.put("locked.hdm", locked), FloppyTypeCode::ByExtension, true);
    EXPECT_THAT(run("DIR B:"), HasSubstr("\nKEEP     TXT ")) << screen_text();
    type_line(*rig_, "COPY A:\\BIG.DAT B:\\");
    rig_->run_seconds(5);
    EXPECT_THAT(screen_text(), HasSubstr("write-protection violation")) << screen_text();
    type_line(*rig_, "A");
    ASSERT_TRUE(rig_->run_until(at_prompt, 10)) << screen_text();

    diskbind_change_fdd(1, "");
    rig_->run_seconds(1);
    diskbind_change_fdd(1, rig_->dir.put("open.hdm", open));
    rig_->run_seconds(1);
    EXPECT_THAT(run("COPY A:\\BIG.DAT B:\\"), HasSubstr("=>> B:\\BIG.DAT")) << screen_text();
    EXPECT_THAT(run("DIR B:"), HasSubstr("\nMINE     TXT ")) << screen_text();
    EXPECT_EQ(image("locked.hdm"), locked);
    const auto files = fat12_all_files(image("open.hdm"));
    ASSERT_TRUE(files.has_value()) << "the volume does not hold together";
    EXPECT_EQ(files->size(), 2U);
    EXPECT_EQ(files->count("BIG.DAT") ? files->at("BIG.DAT") : Bytes{}, big);
    EXPECT_EQ(files->count("MINE.TXT") ? files->at("MINE.TXT") : Bytes{},
              Bytes(text("open disk\r\n").begin(), text("open disk\r\n").end()));
}

// The DOS booted from a D88 image in A: copies a large file to a D88 disk in B: and back: the two drives take
// turns in the one track that the D88 images keep at hand, and each image ends with every byte.
TEST_F(DosDiskSwap, ALargeFileBetweenTwoD88Disks) {
    const Bytes big = pattern(300000, 9);
    Bytes system = system_;
    ASSERT_TRUE(fat12_add_root_file(system, "BIG.DAT", big));
    system_ = system;
    const Floppy floppies[] = {
        {"b.d88", kFloppy2HD, 0, floppy_format(kFloppy2HD, 1, 192, 0xFE, 2)},
        {"b.d88", kFloppy2DD, 0, floppy_format(kFloppy2DD, 2, 112, 0xF9, 3)},
    };
    for (const Floppy& floppy : floppies) {
        SCOPED_TRACE(floppy.shape.sector_size);
        rig_.reset();
        rig_ = std::make_unique<Rig>();
        machine_config.use_144_floppy = false;
        const std::string a = rig_->dir.put("a.d88", make_d88(kFloppy2HD, system_));
        rig_->power_on();
        diskbind_insert_fdd(0, a);
        ASSERT_TRUE(rig_->run_until(at_prompt, 20)) << screen_text();

        diskbind_insert_fdd(1, rig_->dir.put(floppy.name, make_image(floppy.name, floppy.shape,
                                                                     fat12_empty_volume(floppy.format))));
        EXPECT_THAT(run("COPY A:\\BIG.DAT B:\\"), HasSubstr("=>> B:\\BIG.DAT")) << screen_text();
        EXPECT_THAT(run("COPY B:\\BIG.DAT A:\\BACK.DAT"), HasSubstr("=>> A:\\BACK.DAT")) << screen_text();
        const auto files_b = fat12_all_files(sectors_of(floppy, image(floppy.name)));
        ASSERT_TRUE(files_b.has_value()) << "B: does not hold together";
        EXPECT_EQ(files_b->count("BIG.DAT") ? files_b->at("BIG.DAT") : Bytes{}, big);
        const auto files_a = fat12_all_files(d88_contents(image("a.d88"), kFloppy2HD));
        ASSERT_TRUE(files_a.has_value()) << "A: does not hold together";
        EXPECT_EQ(files_a->count("BACK.DAT") ? files_a->at("BACK.DAT") : Bytes{}, big);
        EXPECT_EQ(files_a->count("BIG.DAT") ? files_a->at("BIG.DAT") : Bytes{}, big);
    }
}

// A hard disk beside the floppies: a large file goes from A: to C:, from C: to a 2DD disk in B: and from
// there back to C: under another name, and DEL takes the first copy away again. Every copy is whole on the
// host, and both volumes hold together.
TEST_F(DosDiskSwap, ALargeFileBetweenTheHardDiskAndTheFloppies) {
    const Bytes big = pattern(250000, 5);
    Bytes system = system_;
    ASSERT_TRUE(fat12_add_root_file(system, "BIG.DAT", big));
    system_ = system;
    const Floppy floppy{"b.d88", kFloppy2DD, 0, floppy_format(kFloppy2DD, 2, 112, 0xF9, 3)};
    for (const DosHardDisk& hard_disk : kDosHardDisks) {
        SCOPED_TRACE(hard_disk.name);
        boot(false, [&](Rig& rig) { attach_hard_disk(rig, hard_disk); });
        diskbind_insert_fdd(1, rig_->dir.put(floppy.name, make_image(floppy.name, floppy.shape,
                                                                     fat12_empty_volume(floppy.format))));
        EXPECT_THAT(run("COPY A:\\BIG.DAT C:\\"), HasSubstr("=>> C:\\BIG.DAT")) << screen_text();
        EXPECT_THAT(run("COPY C:\\BIG.DAT B:\\"), HasSubstr("=>> B:\\BIG.DAT")) << screen_text();
        EXPECT_THAT(run("COPY B:\\BIG.DAT C:\\BACK.DAT"), HasSubstr("=>> C:\\BACK.DAT")) << screen_text();
        run("DEL C:\\BIG.DAT");
        EXPECT_EQ(hard_disk_file(*rig_, hard_disk, "BACK.DAT"), big);
        EXPECT_FALSE(hard_disk_file(*rig_, hard_disk, "BIG.DAT").has_value());
        const Bytes disk = image(hard_disk.name);
        const auto files_c = fat12_all_files(
            std::span(disk).subspan(hard_disk.header_size + fat12_partition_offset(hard_disk.shape)));
        ASSERT_TRUE(files_c.has_value()) << "C: does not hold together";
        EXPECT_EQ(files_c->size(), 1U);
        const auto files_b = fat12_all_files(sectors_of(floppy, image(floppy.name)));
        ASSERT_TRUE(files_b.has_value()) << "B: does not hold together";
        EXPECT_EQ(files_b->count("BIG.DAT") ? files_b->at("BIG.DAT") : Bytes{}, big);
    }
}

// The user takes the system disk out of A: for a data disk, works on it, and puts the system disk back:
// each disk keeps its own files, the data disk takes the copy, and the prompt's commands still run.
TEST_F(DosDiskSwap, TheSystemDiskExchangedInTheFirstDrive) {
    Fat12Format format = floppy_format(kFloppy2HD, 1, 192, 0xFE, 2);
    format.label = "DATA";
    format.serial = 0x77;
    Bytes data = fat12_empty_volume(format);
    ASSERT_TRUE(fat12_add_root_file(data, "WORK.TXT", text("work in progress\r\n")));
    boot();
    const std::string system_path = (rig_->dir / kDosFloppy).string();
    diskbind_insert_fdd(
        1, rig_->dir.put("b.hdm", fat12_empty_volume(floppy_format(kFloppy2HD, 1, 192, 0xFE, 2))));
    run("COPY A:\\CONFIG.SYS B:\\");
    diskbind_change_fdd(0, "");
    rig_->run_seconds(1);
    diskbind_change_fdd(0, rig_->dir.put("data.hdm", data));
    rig_->run_seconds(1);
    EXPECT_THAT(run("DIR A:"), HasSubstr("\nWORK     TXT ")) << screen_text();
    EXPECT_THAT(run("COPY B:\\CONFIG.SYS A:\\"), HasSubstr("=>> A:\\CONFIG.SYS")) << screen_text();
    EXPECT_THAT(run("TYPE A:\\WORK.TXT"), HasSubstr("work in progress")) << screen_text();
    diskbind_change_fdd(0, "");
    rig_->run_seconds(1);
    diskbind_change_fdd(0, system_path);
    rig_->run_seconds(1);
    EXPECT_THAT(run("DIR A:"), HasSubstr("\nCOMMAND  COM ")) << screen_text();
    EXPECT_THAT(run("VER"), HasSubstr("FreeCom version")) << screen_text();

    const auto files = fat12_all_files(image("data.hdm"));
    ASSERT_TRUE(files.has_value()) << "the data disk does not hold together";
    EXPECT_EQ(files->size(), 2U);
    EXPECT_EQ(files->count("CONFIG.SYS") ? files->at("CONFIG.SYS") : Bytes{},
              *fat12_root_file(system_, "CONFIG.SYS"));
    EXPECT_EQ(image(kDosFloppy), system_);
}

// The calendar starts from the host's time at power-on and counts the emulated seconds: the files that DOS
// writes a minute and more later carry that time, also over midnight and the turn of a year and a century,
// on A: and on B:.
TEST_F(DosDiskSwap, FilesAreStampedWithTheCalendarAsItRunsOnFromTheHostsTime) {
    struct Start {
        platform::LocalTime host;
        Fat12Stamp later;  // 75 seconds after the power went on, with the seconds left out
    };
    const Start starts[] = {
        {{1999, 12, 31, 5, 23, 59, 0}, {2000, 1, 1, 0, 0, 0}},
        {{2024, 2, 28, 3, 23, 58, 50}, {2024, 2, 29, 0, 0, 0}},
        {{2027, 1, 1, 5, 12, 34, 0}, {2027, 1, 1, 12, 35, 0}},
    };
    for (const Start& start : starts) {
        SCOPED_TRACE(testing::Message()
                     << start.host.year << "-" << start.host.month << "-" << start.host.day);
        platform::memory::set_local_time(start.host);
        boot();
        diskbind_insert_fdd(
            1, rig_->dir.put("b.hdm", fat12_empty_volume(floppy_format(kFloppy2HD, 1, 192, 0xFE, 2))));
        rig_->run_until([&] { return rig_->seconds() >= 75; }, 80);
        run("ECHO stamped > A:\\S.TXT");
        run("ECHO stamped > B:\\S.TXT");
        for (const char* name : {"freedos98.hdm", "b.hdm"}) {
            SCOPED_TRACE(name);
            auto stamp = fat12_root_stamp(image(name), "S.TXT");
            ASSERT_TRUE(stamp.has_value());
            EXPECT_LE(stamp->second, 30) << stamp->second;
            stamp->second = 0;
            EXPECT_EQ(*stamp, start.later);
        }
    }
    platform::memory::set_local_time({1998, 12, 24, 4, 12, 34, 56});
}

}  // namespace
}  // namespace mge::test
