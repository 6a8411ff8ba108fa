// The same disk in each kind of image that the machine opens must be the same disk to a real DOS: a session
// that writes, fills, reads, deletes and writes again gives the same answer on each, with the same calls of
// the disk BIOS and the same statuses, and leaves each image with the same sectors and nothing else of it
// changed; a track formatted through the BIOS is formatted in each; a D88 image formatted to another layout
// holds together; the same disk in two drives in two formats stays two disks; and an image whose host file is
// read-only is not written. The program is tests/guest/dos_imgdiff.asm.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/settings/config.h"
#include "storage/disk_binding.h"
#include "support/disk_images.h"
#include "support/dos_console.h"
#include "support/fat12.h"
#include "support/rig.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

constexpr u32 kBlock = 4096;

// FILL.DAT as IMGDIFF S writes it, `size` bytes of it.
Bytes fill_file(std::size_t size) {
    Bytes file(size);
    for (std::size_t i = 0; i < size; ++i) {
        const std::size_t j = i % kBlock;
        file[i] = static_cast<u8>(j ^ (j >> 8) ^ (i / kBlock));
    }
    return file;
}

bool is_d88(std::string_view name) {
    return name.ends_with(".d88");
}

// The sectors of the disk as the image in the folder holds them now.
Bytes floppy_sectors(const Bytes& image, std::string_view name, const DiskShape& shape) {
    return is_d88(name) ? d88_contents(image, shape)
                        : slice(image, image.size() - shape.size(), shape.size());
}

// The image of the disk that the name calls for: by its extension, and two D88 images as other tools write
// them: "short.d88" has room in its header for 160 tracks alone, and in "weave.d88" the sectors of each track
// pass the head in the order 1, 3, 5, ... 2, 4, 6, ...
Bytes build_image(std::string_view name, const DiskShape& shape, std::span<const u8> contents) {
    if (name != "short.d88" && name != "weave.d88") {
        return make_image(name, shape, contents);
    }
    D88Disk disk = d88_disk(shape, contents);
    if (name == "short.d88") {
        disk.table_entries = 160;
    } else {
        for (D88Track& track : disk.tracks) {
            std::ranges::stable_partition(track,
                                          [](const D88Sector& sector) { return sector.id[2] % 2 == 1; });
        }
    }
    return disk.bytes();
}

struct FloppyKind {
    const char* what;  // as the name of a test case
    DiskShape shape;
    Fat12Format format;
    std::vector<const char*> images;  // each extension chooses the kind of image
    bool use_144_floppy = false;      // three-mode drives
};

// Whether the D88 image holds together: the tracks of its table one behind the other from the end of the
// header, none over another (a track that shrank leaves room behind it), each of whole sectors that its
// headers count, and the disk size in the header that of the file.
bool d88_holds_together(std::span<const u8> image, std::size_t table_entries) {
    std::vector<std::size_t> offsets;
    for (std::size_t track = 0; track < table_entries; ++track) {
        if (const u32 at = load_le<u32>(&image[32 + 4 * track]); at != 0) {
            offsets.push_back(at);
        }
    }
    std::ranges::sort(offsets);
    std::size_t end = 32 + 4 * table_entries;
    for (std::size_t at : offsets) {
        if (at < end || at + 16 > image.size()) {
            return false;
        }
        const u16 count = load_le<u16>(&image[at + 4]);
        for (u16 sector = 0; sector < count; ++sector) {
            if (at + 16 > image.size() || load_le<u16>(&image[at + 4]) != count) {
                return false;
            }
            at += 16 + load_le<u16>(&image[at + 14]);
        }
        end = at;
    }
    return end == image.size() && load_le<u32>(&image[28]) == image.size();
}

const FloppyKind& floppy_2hd() {
    static const FloppyKind kind{"TwoHd",
                                 kFloppy2HD,
                                 floppy_format(kFloppy2HD, 1, 192, 0xFE, 2),
                                 {"b.d88", "b.fdi", "b.hdm", "short.d88", "weave.d88"}};
    return kind;
}

class DosImageDiff : public DosSessionTest {
protected:
    void SetUp() override {
        DosSessionTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        system_ = dos_floppy_with({{"dos_imgdiff", "IMGDIFF"}});
    }

    // Takes out what B: holds and puts the image in, as a user changes disks.
    void put_in_b(const std::string& path, bool read_only = false) {
        diskbind_change_fdd(1, path, FloppyTypeCode::ByExtension, read_only);
        rig_->run_seconds(1);
    }
};

// The answer and the sectors of the first session of a series, which each later one must repeat.
struct FirstSession {
    std::string answer;
    Bytes sectors;

    void expect_same(const std::string& next_answer, const Bytes& next_sectors) {
        if (answer.empty()) {
            answer = next_answer;
            sectors = next_sectors;
        } else {
            EXPECT_EQ(next_answer, answer);
            EXPECT_TRUE(next_sectors == sectors) << "the disks differ";
        }
    }
};

// Each kind of floppy, named as its case is, in each image that can hold it.
const std::vector<FloppyKind>& floppy_kinds() {
    static const std::vector<FloppyKind> kinds{
        floppy_2hd(),
        {"TwoHc",
         kFloppy2HC,
         floppy_format(kFloppy2HC, 1, 224, 0xF9, 7),
         {"c.d88", "c.fdi", "c.hdm", "short.d88", "weave.d88"}},
        {"TwoHdInThreeModeDrives",
         kFloppy2HD,
         floppy_format(kFloppy2HD, 1, 192, 0xFE, 2),
         {"b.d88", "b.fdi", "b.hdm"},
         true},
        {"TwoHcInThreeModeDrives",
         kFloppy2HC,
         floppy_format(kFloppy2HC, 1, 224, 0xF9, 7),
         {"c.d88", "c.fdi", "c.hdm"},
         true},
        {"Floppy144",
         kFloppy144,
         floppy_format(kFloppy144, 1, 224, 0xF0, 9),
         {"e.d88", "e.fdi", "e.hdm"},
         true},
        {"TwoDd", kFloppy2DD, floppy_format(kFloppy2DD, 2, 112, 0xF9, 3), {"d.d88", "d.fdi"}},
        {"TwoDdInThreeModeDrives",
         kFloppy2DD,
         floppy_format(kFloppy2DD, 2, 112, 0xF9, 3),
         {"d.d88", "d.fdi"},
         true},
    };
    return kinds;
}

class DosImageDiffByKind : public DosImageDiff, public testing::WithParamInterface<std::size_t> {};

// A kind of floppy in each image that can hold it, in B:.
TEST_P(DosImageDiffByKind, AFloppySessionIsTheSameInEveryImage) {
    const FloppyKind& kind = floppy_kinds()[GetParam()];
    const Bytes empty = fat12_empty_volume(kind.format);
    FirstSession first;
    for (const char* name : kind.images) {
        SCOPED_TRACE(name);
        boot(kind.use_144_floppy);  // at the same time of day, which the directory entries keep
        put_in_b(rig_->dir.put(name, build_image(name, kind.shape, empty)));
        const std::string answer = run_command(*rig_, "IMGDIFF S B:", 60);
        EXPECT_THAT(answer, HasSubstr(" BAD=0 ")) << screen_text();
        const Bytes after = image(name);
        const Bytes sectors = floppy_sectors(after, name, kind.shape);
        EXPECT_TRUE(after == build_image(name, kind.shape, sectors)) << "more than the sectors changed";
        const int blocks = number_after(answer, "BLOCKS=");
        const std::optional<Bytes> fill = fat12_root_file(sectors, "FILL.DAT");
        EXPECT_TRUE(fill && fill->size() >= std::size_t(blocks) * kBlock && *fill == fill_file(fill->size()));
        EXPECT_FALSE(fat12_root_file(sectors, "SMALL.TXT").has_value());
        EXPECT_TRUE(fat12_root_file(sectors, "LAST.TXT").has_value());
        first.expect_same(answer, sectors);
    }
}

INSTANTIATE_TEST_SUITE_P(EachFloppy, DosImageDiffByKind,
                         testing::Range<std::size_t>(0, floppy_kinds().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             return std::string(floppy_kinds()[info.param].what);
                         });

// The last track of a full disk, formatted through the BIOS with IDs as they were: every sector of it reads
// as the fill byte, in the image too, and nothing else changes.
TEST_F(DosImageDiff, ATrackFormattedThroughTheBiosIsEmptyInEveryImage) {
    const FloppyKind& kind = floppy_2hd();
    boot();
    const Bytes before = disk_contents(kind.shape);
    Bytes expected = before;
    std::fill_n(&expected[kind.shape.offset(76, 1, 0)], 8 * 1024, 0xE5);
    for (const char* name : kind.images) {
        SCOPED_TRACE(name);
        put_in_b(rig_->dir.put(name, build_image(name, kind.shape, before)));
        EXPECT_THAT(run_command(*rig_, "IMGDIFF T"), HasSubstr("FORMAT=00 READ=00 SUM=A000\n"))
            << screen_text();
        EXPECT_TRUE(floppy_sectors(image(name), name, kind.shape) == expected);
        // The new track of "weave.d88" passes the head in the order of the new IDs.
        EXPECT_TRUE(name == std::string_view("weave.d88") ||
                    image(name) == build_image(name, kind.shape, expected))
            << "more than the track changed";
    }
}

// FORMAT over a D88 image of another layout: its tracks grow or shrink, and all that lies behind them moves.
// DOS then uses the disk, and the image holds together.
TEST_F(DosImageDiff, AD88ImageFormattedToAnotherLayoutHoldsTogether) {
    struct Case {
        const char* name;
        DiskShape before;
        const char* command;
        DiskShape after;
        bool use_144_floppy;
    };
    const Case cases[] = {
        {"b.d88", kFloppy2HC, "DFMT H", kFloppy2HD, false},
        {"short.d88", kFloppy2HC, "DFMT H", kFloppy2HD, false},
        {"b.d88", kFloppy2HD, "DFMT M", kFloppy144, true},
        {"short.d88", kFloppy144, "DFMT H", kFloppy2HD, true},
    };
    system_ = dos_floppy_with({{"dos_format", "DFMT"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.command);
        boot(c.use_144_floppy);
        put_in_b(rig_->dir.put(c.name, build_image(c.name, c.before, disk_contents(c.before))));
        ASSERT_THAT(run_command(*rig_, c.command, 60), HasSubstr("DONE")) << screen_text();
        EXPECT_THAT(run_command(*rig_, "COPY A:\\COMMAND.COM B:\\", 20), HasSubstr("=>> B:\\COMMAND.COM"))
            << screen_text();
        EXPECT_THAT(run_command(*rig_, "DIR B:"), HasSubstr("\nCOMMAND  COM ")) << screen_text();
        const Bytes after = image(c.name);
        EXPECT_TRUE(d88_holds_together(after, c.name == std::string_view("short.d88") ? 160 : 164));
        EXPECT_EQ(fat12_root_file(d88_contents(after, c.after), "COMMAND.COM"),
                  fat12_root_file(system_, "COMMAND.COM"));
    }
}

constexpr DiskShape kHardDisk{20, 8, 33, 256};
constexpr DosHardDisk kHardDisks[] = {{"disk.thd", kHardDisk, kThdHeaderSize},
                                      {"disk.nhd", kHardDisk, kNhdHeaderSize},
                                      {"disk.hdi", kHardDisk, kHdiHeaderSize}};

// The same session on a hard disk of SASI sectors in each of the three images.
TEST_F(DosImageDiff, AHardDiskSessionIsTheSameInEveryImage) {
    const DiskShape shape = kHardDisk;
    FirstSession first;
    for (const DosHardDisk& disk : kHardDisks) {
        SCOPED_TRACE(disk.name);
        boot(false, [&](Rig& rig) { attach_hard_disk(rig, disk); });
        const std::string answer = run_command(*rig_, "IMGDIFF S C:", 60);
        EXPECT_THAT(answer, HasSubstr(" BAD=0 ")) << screen_text();
        const Bytes after = image(disk.name);
        const Bytes sectors = slice(after, disk.header_size, shape.size());
        EXPECT_TRUE(after == make_image(disk.name, shape, sectors)) << "more than the sectors changed";
        const std::optional<Bytes> fill = hard_disk_file(*rig_, disk, "FILL.DAT");
        ASSERT_TRUE(fill.has_value());
        EXPECT_TRUE(*fill == fill_file(fill->size()));
        first.expect_same(answer, sectors);
    }
}

// The DOS's own floppy as a D88 image in A: and as an FDI image in B:: a session on the one leaves the other
// as it was, and DOS does not take one for the other; the same session on the other then gives the same.
TEST_F(DosImageDiff, TheSameDiskInTwoDrivesInTwoFormats) {
    boot();
    const Bytes in_a = make_d88(kFloppy2HD, system_);
    const Bytes in_b = make_fdi(kFloppy2HD, system_);
    diskbind_change_fdd(0, rig_->dir.put("a.d88", in_a));
    put_in_b(rig_->dir.put("b.fdi", in_b));

    const std::string on_b = run_command(*rig_, "IMGDIFF S B:", 60);
    EXPECT_THAT(on_b, HasSubstr(" BAD=0 ")) << screen_text();
    EXPECT_TRUE(image("a.d88") == in_a);
    EXPECT_THAT(run_command(*rig_, "DIR A:\\FILL.DAT"), HasSubstr("File not found")) << screen_text();
    const Bytes b_after = image("b.fdi");

    // The calls that DOS makes differ with the drive.
    const auto without_calls = [](const std::string& answer) {
        return answer.substr(0, answer.find(" CALLS="));
    };
    EXPECT_EQ(without_calls(run_command(*rig_, "IMGDIFF S A:", 60)), without_calls(on_b)) << screen_text();
    EXPECT_TRUE(image("b.fdi") == b_after);
    const Bytes a_sectors = d88_contents(image("a.d88"), kFloppy2HD);
    const Bytes b_sectors = slice(b_after, kFdiHeaderSize, kFloppy2HD.size());
    for (const char* name : {"FILL.DAT", "LAST.TXT", "KERNEL.SYS", "COMMAND.COM"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(fat12_root_file(a_sectors, name), fat12_root_file(b_sectors, name));
    }
    EXPECT_EQ(fat12_free_bytes(a_sectors), fat12_free_bytes(b_sectors));
    EXPECT_THAT(run_command(*rig_, "TYPE B:\\AUTOEXEC.BAT"), HasSubstr("ECHO AUTOEXEC reached"))
        << screen_text();
}

// The last track of a hard disk, formatted through the BIOS: E5h in every sector of it, and nothing else
// changed.
TEST_F(DosImageDiff, AHardDiskTrackFormattedThroughTheBiosIsEmptyInEveryImage) {
    const Bytes before = disk_contents(kHardDisk);
    Bytes expected = before;
    std::fill_n(&expected[kHardDisk.offset(19, 7, 0)], 33 * 256, 0xE5);
    for (const DosHardDisk& disk : kHardDisks) {
        SCOPED_TRACE(disk.name);
        boot(false, [&](Rig& rig) {
            diskbind_set_hdd_file(0, rig.dir.put(disk.name, make_image(disk.name, kHardDisk, before)));
        });
        EXPECT_THAT(run_command(*rig_, "IMGDIFF H"), HasSubstr("FORMAT=00 READ=00 SUM=A000\n"))
            << screen_text();
        EXPECT_TRUE(image(disk.name) == make_image(disk.name, kHardDisk, expected));
    }
}

// A host file that may not be written, or a D88 image marked protected in its header: DOS is refused, and so
// is a format through the BIOS, and the image stays as it was, floppy or hard disk.
TEST_F(DosImageDiff, AReadOnlyHostFileIsNotWritten) {
    const auto refused = [&](std::string_view drive) {
        const std::string command = "ECHO x > " + std::string(drive) + "\\T.TXT";
        type_line(*rig_, command);
        rig_->run_seconds(4);
        const std::string screen = screen_text();
        EXPECT_THAT(screen.substr(screen.rfind(command)), HasSubstr("write-protection violation")) << screen;
        type_line(*rig_, "A");
        rig_->run_until(at_prompt, 10);
    };
    const FloppyKind& kind = floppy_2hd();
    const Bytes empty = fat12_empty_volume(kind.format);
    std::vector<std::string> names(kind.images.begin(), kind.images.end());
    names.emplace_back("locked.d88");
    boot();
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const bool locked = name == "locked.d88";
        D88Disk disk = d88_disk(kind.shape, empty);
        disk.protect = true;
        const Bytes before = locked ? disk.bytes() : build_image(name, kind.shape, empty);
        const std::string path = rig_->dir.put(name, before);
        if (!locked) {
            ASSERT_EQ(chmod(path.c_str(), 0444), 0);
        }
        put_in_b(path);
        refused("B:");
        EXPECT_THAT(run_command(*rig_, "IMGDIFF T"), HasSubstr("FORMAT=70 ")) << screen_text();
        EXPECT_TRUE(image(name) == before);
    }
    for (const DosHardDisk& disk : {kDosHardDisks[0], kDosHardDisks[1],
                                    DosHardDisk{"disk.hdi", kDosHardDisks[1].shape, kHdiHeaderSize}}) {
        SCOPED_TRACE(disk.name);
        boot(false, [&](Rig& rig) {
            attach_hard_disk(rig, disk);
            ASSERT_EQ(chmod((rig.dir / disk.name).c_str(), 0444), 0);
        });
        const Bytes before = image(disk.name);
        refused("C:");
        EXPECT_TRUE(image(disk.name) == before);
    }
}

}  // namespace
}  // namespace mge::test
