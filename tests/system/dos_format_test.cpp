// What FORMAT and disk utilities do under a real DOS: a program of the test's own formats the floppy in B:
// through the disk BIOS, track by track, and writes its system area, after which DOS must use the disk; it
// copies the DOS's own floppy in A: to a blank one in B:, and reads a copy-protected track as a game's loader
// does. The program is tests/guest/dos_format.asm; the test checks the images against what it works out.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "storage/disk_binding.h"
#include "support/disk_images.h"
#include "support/dos_console.h"
#include "support/fat12.h"
#include "support/rig.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

// A D88 disk that has never been formatted: the header alone, of the given density.
Bytes blank_d88(u8 type) {
    D88Disk disk;
    disk.type = type;
    return disk.bytes();
}

struct TrackLayout {
    std::vector<std::array<u8, 4>> ids;  // in the order in which they pass the head
    bool filled = true;                  // every data byte E5h
    bool counted = true;                 // every header counts the sectors of the track
};

// The sectors of each track of a D88 image, by cylinder x 2 + head; an absent track has none.
std::vector<TrackLayout> d88_layout(std::span<const u8> image, u32 tracks) {
    std::vector<TrackLayout> layout(tracks);
    for (u32 track = 0; track < tracks; ++track) {
        std::size_t at = load_le<u32>(&image[32 + 4 * track]);
        if (at == 0) {
            continue;
        }
        const u16 count = load_le<u16>(&image[at + 4]);
        for (u16 sector = 0; sector < count && at + 16 <= image.size(); ++sector) {
            const u16 size = load_le<u16>(&image[at + 14]);
            layout[track].ids.push_back({image[at], image[at + 1], image[at + 2], image[at + 3]});
            layout[track].counted &= load_le<u16>(&image[at + 4]) == count;
            for (std::size_t i = 0; i < size && at + 16 + i < image.size(); ++i) {
                layout[track].filled &= image[at + 16 + i] == 0xE5;
            }
            at += 16 + size;
        }
    }
    return layout;
}

class DosFormat : public DosTest {
protected:
    void SetUp() override {
        DosTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        system_ = dos_floppy_with({{"dos_format", "DFMT"}});
        boot();
    }

    // A fresh machine. The machine is one, so the rig before must have gone before the next begins.
    void boot() {
        rig_.reset();
        rig_ = std::make_unique<Rig>();
        ASSERT_TRUE(boot_dos(*rig_, system_)) << screen_text();
    }

    std::string run(std::string_view command, double seconds = 20) {
        return run_command(*rig_, command, seconds);
    }

    [[nodiscard]] Bytes image(std::string_view name) const { return read_file(rig_->dir / name); }

    std::unique_ptr<Rig> rig_;
    Bytes system_;
};

// Formatted as 2HD and as 2DD, on a D88 image that had no tracks at all, which takes the new IDs, and on flat
// images. DOS then finds the layout that the boot sector describes, with all its clusters free, and COPY,
// DIR and TYPE work on the disk.
TEST_F(DosFormat, FloppyFormattedThroughTheBiosIsUsedByDos) {
    struct Case {
        const char* name;
        const char* command;
        DiskShape shape;
        Bytes before;
        u32 system_sectors;
        u32 cluster_size;
        const char* first_id;  // of cylinder 0, head 1: C, H, R, N
    };
    const Case cases[] = {
        {"b.d88", "DFMT H", kFloppy2HD, blank_d88(0x20), 11, 1024, "00010103"},
        {"b.d88", "DFMT D", kFloppy2DD, blank_d88(0x10), 14, 1024, "00010102"},
        {"b.hdm", "DFMT H", kFloppy2HD, disk_contents(kFloppy2HD), 11, 1024, "00010103"},
        {"b.fdi", "DFMT D", kFloppy2DD, make_fdi(kFloppy2DD), 14, 1024, "00010102"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.command);
        if (&c != &cases[0]) {
            boot();
        }
        const std::string path = rig_->dir.put(c.name, c.before);
        diskbind_insert_fdd(1, path);
        const std::string answer = run(c.command, 60);
        EXPECT_THAT(answer, HasSubstr(std::string("ID=") + c.first_id + "\n")) << screen_text();
        ASSERT_THAT(answer, HasSubstr("DONE")) << screen_text();

        const bool is_d88 = std::string_view(c.name).ends_with(".d88");
        if (is_d88) {
            const std::vector<TrackLayout> layout = d88_layout(image(c.name), c.shape.cylinders * 2);
            const u8 n = c.shape.sector_size == 1024 ? 3 : 2;
            for (u32 track = 0; track < layout.size(); ++track) {
                std::vector<std::array<u8, 4>> ids;
                for (u8 r = 1; r <= c.shape.sectors; ++r) {
                    ids.push_back({static_cast<u8>(track / 2), static_cast<u8>(track % 2), r, n});
                }
                EXPECT_EQ(layout[track].ids, ids) << "track " << track;
                EXPECT_TRUE(layout[track].counted) << "track " << track;
                EXPECT_TRUE(track < 2 || layout[track].filled) << "track " << track;
            }
        }
        const auto contents = [&] {
            const Bytes file = image(c.name);
            return is_d88 ? d88_contents(file, c.shape)
                          : slice(file, file.size() - c.shape.size(), c.shape.size());
        };
        const u32 sectors = c.shape.cylinders * 2 * c.shape.sectors;
        const std::size_t free =
            (sectors - c.system_sectors) * c.shape.sector_size / c.cluster_size * c.cluster_size;
        EXPECT_EQ(fat12_free_bytes(contents()), free);

        EXPECT_THAT(run("COPY A:\\COMMAND.COM B:\\"), HasSubstr("=>> B:\\COMMAND.COM")) << screen_text();
        EXPECT_THAT(run("COPY A:\\AUTOEXEC.BAT B:\\"), HasSubstr("=>> B:\\AUTOEXEC.BAT")) << screen_text();
        EXPECT_THAT(run("TYPE B:\\AUTOEXEC.BAT"), HasSubstr("ECHO AUTOEXEC reached")) << screen_text();
        const std::string listing = run("DIR B:");
        EXPECT_THAT(listing, HasSubstr("\nCOMMAND  COM ")) << screen_text();
        const Bytes after = contents();
        EXPECT_EQ(fat12_root_file(after, "COMMAND.COM"), fat12_root_file(system_, "COMMAND.COM"));
        EXPECT_EQ(fat12_root_file(after, "AUTOEXEC.BAT"), fat12_root_file(system_, "AUTOEXEC.BAT"));
    }
}

// A disk copy goes back and forth between the drives a track at a time: B: ends as A: is, and DOS reads it.
// From the DOS's own flat image, and from a D88 copy of it, when the two drives share the one track cache.
TEST_F(DosFormat, DiskCopiedTrackByTrackBetweenTwoDrives) {
    for (const bool from_d88 : {false, true}) {
        SCOPED_TRACE(from_d88 ? "from a D88 image" : "from a flat image");
        if (from_d88) {
            boot();
            diskbind_insert_fdd(0, rig_->dir.put("system.d88", make_d88(kFloppy2HD, system_)));
        }
        diskbind_insert_fdd(1, rig_->dir.put("copy.d88", blank_d88(0x20)));
        ASSERT_THAT(run("DFMT C", 60), HasSubstr("DONE")) << screen_text();
        EXPECT_TRUE(d88_contents(image("copy.d88"), kFloppy2HD) == system_);
        EXPECT_THAT(run("TYPE B:\\AUTOEXEC.BAT"), HasSubstr("ECHO AUTOEXEC reached")) << screen_text();
        EXPECT_THAT(run("DIR B:"), HasSubstr("\nKERNEL   SYS ")) << screen_text();
        if (from_d88) {
            EXPECT_TRUE(image("system.d88") == make_d88(kFloppy2HD, system_));
        }
    }
}

// A track whose IDs are out of order, one missing, one with a length that its data do not have, one with a
// data error and one that names another cylinder, on a write-protected disk.
TEST_F(DosFormat, ProtectedTrackIsReadAsALoaderReadsIt) {
    const auto data = [](u8 seed) {
        Bytes bytes(1024);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<u8>(i * 7 + (i >> 8));
        }
        bytes[0] = static_cast<u8>(seed * 29);  // so that the sums differ
        return bytes;
    };
    D88Disk disk{.type = 0x20, .protect = true, .tracks = std::vector<D88Track>(4)};
    disk.tracks[2] = {
        {.id = {1, 0, 3, 3}, .data = data(3)},    {.id = {1, 0, 1, 3}, .data = data(1)},
        {.id = {1, 0, 4, 3}, .data = data(4)},    {.id = {1, 0, 2, 3}, .data = data(2)},
        {.id = {1, 0, 6, 6}, .data = data(6)},    {.id = {1, 0, 7, 3}, .data = data(7), .status = 0xB0},
        {.id = {0x50, 0, 8, 3}, .data = data(8)},
    };
    diskbind_insert_fdd(1, rig_->dir.put("game.d88", disk.bytes()));

    // The sum of the 8 KB buffer that the program fills with 77h before each read.
    const auto sum = [](std::initializer_list<Bytes> sectors) {
        u32 total = 0;
        std::size_t bytes = 0;
        for (const Bytes& sector : sectors) {
            for (const u8 b : sector) {
                total += b;
            }
            bytes += sector.size();
        }
        total += (8192 - bytes) * 0x77;
        char text[8];
        std::snprintf(text, sizeof text, "%04X", total & 0xFFFF);
        return std::string(text);
    };
    const std::string expected_reads = "00N:" + sum({data(3)}) + " 00N:" + sum({data(1), data(2)}) +
                                       " C0C:" + sum({}) + " C0C:" + sum({}) + " 00N:" + sum({data(6)}) +
                                       " B0C:" + sum({data(7)}) + " 00N:" + sum({data(8)}) + "\n";
    const std::string answer = run("DFMT P");
    EXPECT_THAT(answer, HasSubstr("ID=01000303 01000103 01000403 01000203 01000606 01000703 50000803 "
                                  "01000303\n"))
        << screen_text();
    EXPECT_THAT(answer, HasSubstr(expected_reads)) << screen_text();
    EXPECT_THAT(answer, HasSubstr("WRITE=70\n")) << screen_text();
    EXPECT_EQ(image("game.d88"), disk.bytes());
}

}  // namespace
}  // namespace mge::test
