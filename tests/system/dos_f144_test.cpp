// 1.44 MB floppies on the three-mode drives of the later models, under a real DOS. A disk utility of the
// test's own (tests/guest/dos_f144.asm) puts the disk in B: through the disk BIOS as device 31h, and as the
// other media, with the 1.44 MB drives and without them; DFMT (tests/guest/dos_format.asm) formats a blank
// disk as 1.44 MB, after which DOS must keep files on it, also when the disk in B: is changed for one of
// another format and back. The test works out every answer from the disks that it made.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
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

constexpr std::size_t kCylinderBytes = 2 * 18 * 512;

// What F144 writes on cylinder 40.
Bytes cylinder_pattern() {
    Bytes bytes(kCylinderBytes);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<u8>(i * 7 + (i >> 9));
    }
    return bytes;
}

// F144's sum: S2 and S1 of a Fletcher sum in 16 bits each.
std::string fletcher(std::span<const u8> bytes) {
    u16 s1 = 0;
    u16 s2 = 0;
    for (const u8 b : bytes) {
        s1 = static_cast<u16>(s1 + b);
        s2 = static_cast<u16>(s2 + s1);
    }
    return hex(s2, 4) + hex(s1, 4);
}

class Dos144 : public DosTest {
protected:
    // A fresh machine. The machine is one, so the rig before must have gone before the next begins.
    void boot(bool use_144_floppy, std::initializer_list<DosProgram> programs) {
        rig_.reset();
        rig_ = std::make_unique<Rig>();
        machine_config.use_144_floppy = use_144_floppy;
        ASSERT_TRUE(boot_dos(*rig_, dos_floppy_with(programs))) << screen_text();
    }

    void TearDown() override { machine_config.use_144_floppy = false; }

    std::string run(std::string_view command, double seconds = 20) {
        return run_command(*rig_, command, seconds);
    }

    [[nodiscard]] Bytes image(std::string_view name) const { return read_file(rig_->dir / name); }

    std::unique_ptr<Rig> rig_;
};

// Every call of the utility on a headerless 1.44 MB image in B:; without the 1.44 MB drives the BIOS
// refuses device 31h, and the disk cannot be read in either of the other modes.
TEST_F(Dos144, DiskUtilityThroughTheBiosWithAndWithoutThe144Drives) {
    const Bytes disk = disk_contents(kFloppy144);
    for (const bool fitted : {true, false}) {
        SCOPED_TRACE(fitted ? "with the 1.44 MB drives" : "without them");
        boot(fitted, {{"dos_f144", "F144"}});
        diskbind_insert_fdd(1, rig_->dir.put("b.hdm", disk));
        const std::string answer = run("F144", 30);
        ASSERT_THAT(answer, HasSubstr("DONE")) << screen_text();
        if (fitted) {
            EXPECT_THAT(answer, HasSubstr("SENSE=05 0D\n")) << screen_text();
            Bytes read;
            for (const u32 cylinder : {0, 1, 78, 79}) {
                const Bytes part = slice(disk, kFloppy144.offset(cylinder, 0, 0), kCylinderBytes);
                read.insert(read.end(), part.begin(), part.end());
            }
            EXPECT_THAT(answer, HasSubstr("READ=00 " + fletcher(read) + "\n")) << screen_text();
            EXPECT_THAT(answer, HasSubstr("WRITE=00 00 00 OK\n")) << screen_text();
            EXPECT_THAT(answer, HasSubstr("ID=00 4F010102 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 "
                                          "01 02\n"))
                << screen_text();
            EXPECT_THAT(answer, HasSubstr("OTHER=E0 E0 E0 00\n")) << screen_text();
            EXPECT_THAT(answer, HasSubstr("PORT=F1 F0\n")) << screen_text();
            EXPECT_THAT(answer, HasSubstr("RESULT=00 01000000000202\n")) << screen_text();
            EXPECT_TRUE(image("b.hdm") == patched(disk, kFloppy144.offset(40, 0, 0), cylinder_pattern()));
        } else {
            EXPECT_THAT(answer, HasSubstr("SENSE=40 40\n")) << screen_text();
            EXPECT_THAT(answer, HasSubstr("READ=40 ")) << screen_text();
            EXPECT_THAT(answer, HasSubstr("WRITE=40 40 40 BAD\n")) << screen_text();
            EXPECT_THAT(answer, HasSubstr("ID=40 ")) << screen_text();
            EXPECT_THAT(answer, HasSubstr("OTHER=E0 E0 E0 40\n")) << screen_text();
            EXPECT_THAT(answer, HasSubstr("PORT=FF FF\n")) << screen_text();
            EXPECT_TRUE(image("b.hdm") == disk);
        }
    }
}

// A blank D88 disk formatted as 1.44 MB through the BIOS, track by track: every sector is marked as one of
// the 1.44 MB mode, and DOS uses the disk. Then the disk in B: is changed for a 2HD one and back, and each
// keeps its own files.
TEST_F(Dos144, FormattedAs144AndKeptByDosAcrossAChangeOfDisk) {
    boot(true, {{"dos_format", "DFMT"}});
    D88Disk blank;
    blank.type = 0x21;
    const std::string path = rig_->dir.put("b.d88", blank.bytes());
    diskbind_insert_fdd(1, path);
    const std::string answer = run("DFMT M", 60);
    EXPECT_THAT(answer, HasSubstr("ID=00010102\n")) << screen_text();
    ASSERT_THAT(answer, HasSubstr("DONE")) << screen_text();

    const Bytes formatted = image("b.d88");
    for (u32 track = 0; track < 160; ++track) {
        std::size_t at = load_le<u32>(&formatted[32 + 4 * track]);
        ASSERT_NE(at, 0U) << "track " << track;
        for (u8 r = 1; r <= 18; ++r, at += 16 + 512) {
            ASSERT_LE(at + 16, formatted.size());
            EXPECT_EQ(formatted[at + 2], r) << "track " << track;
            EXPECT_EQ(formatted[at + 13], 1) << "track " << track << ", sector " << int{r};
        }
    }
    EXPECT_EQ(fat12_free_bytes(d88_contents(formatted, kFloppy144)), (2880 - 33) * 512U);

    EXPECT_THAT(run("COPY A:\\COMMAND.COM B:\\"), HasSubstr("=>> B:\\COMMAND.COM")) << screen_text();
    run("ECHO one > B:\\ONE.TXT");
    EXPECT_THAT(run("TYPE B:\\ONE.TXT"), HasSubstr("one")) << screen_text();

    diskbind_change_fdd(1, "");
    rig_->run_seconds(1);
    diskbind_change_fdd(
        1, rig_->dir.put("b2.hdm", fat12_empty_volume(floppy_format(kFloppy2HD, 1, 192, 0xFE, 2))));
    run("ECHO two > B:\\TWO.TXT");
    const std::string second = run("DIR B:");
    EXPECT_THAT(second, HasSubstr("\nTWO      TXT ")) << screen_text();
    EXPECT_THAT(second, Not(HasSubstr("ONE"))) << screen_text();

    diskbind_change_fdd(1, "");
    rig_->run_seconds(1);
    diskbind_change_fdd(1, path);
    const std::string listing = run("DIR B:");
    EXPECT_THAT(listing, HasSubstr("\nCOMMAND  COM ")) << screen_text();
    EXPECT_THAT(listing, Not(HasSubstr("TWO"))) << screen_text();
    EXPECT_THAT(run("TYPE B:\\ONE.TXT"), HasSubstr("one")) << screen_text();

    const Bytes after = d88_contents(image("b.d88"), kFloppy144);
    EXPECT_EQ(fat12_root_file(after, "COMMAND.COM"), fat12_root_file(dos_floppy_with({}), "COMMAND.COM"));
    EXPECT_EQ(fat12_root_file(after, "ONE.TXT"), (Bytes{'o', 'n', 'e', ' ', 13, 10}));
    EXPECT_EQ(fat12_root_file(image("b2.hdm"), "TWO.TXT"), (Bytes{'t', 'w', 'o', ' ', 13, 10}));
}

}  // namespace
}  // namespace mge::test
