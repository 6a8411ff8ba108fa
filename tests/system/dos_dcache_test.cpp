// A disk cache of the kind that users of the machine kept resident, under a real DOS: it hooks INT 1Bh, keeps
// what it has seen in extended memory through the block move (INT 1Fh), serves reads from there, and writes
// through or holds writes back until the disks are idle and its timer hook writes them out, while the timer
// runs at 1 kHz and the vertical sync interrupts. DOS copies, compares and deletes files on a hard disk and
// on two floppies through it, and has the second floppy changed in between; every file is checked against the
// images afterwards. The programs are tests/guest/dos_dcache.asm and dos_fcmp.asm.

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

class DosDiskCache : public DosTest {};

Bytes data_floppy(std::string_view file, const Bytes& contents) {
    Fat12Format format = floppy_format(kFloppy2HD, 1, 192, 0xFE, 2);
    format.label = "DATA";
    Bytes volume = fat12_empty_volume(format);
    if (!file.empty()) {
        EXPECT_TRUE(fat12_add_root_file(volume, file, contents));
    }
    return volume;
}

Bytes small_file(u8 seed) {
    Bytes file(3000);
    for (std::size_t i = 0; i < file.size(); ++i) {
        file[i] = static_cast<u8>(i * seed + (i >> 7));
    }
    return file;
}

TEST_F(DosDiskCache, FilesCopiedComparedAndDeletedThroughTheCacheReachTheDisks) {
    const struct {
        const char* mode;  // DCACHE's command line
        const DosHardDisk& disk;
    } cases[] = {{"", kDosHardDisks[0]}, {" D", kDosHardDisks[1]}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("DCACHE") + c.mode + " with " + c.disk.name);
        Rig rig;
        machine_config.ext_mb = 1;
        attach_hard_disk(rig, c.disk);
        ASSERT_TRUE(boot_dos(rig, dos_floppy_for_disk_work({{"dos_dcache", "DCACHE"}, {"dos_fcmp", "FCMP"}})))
            << screen_text();
        diskbind_insert_fdd(1, rig.dir.put("b.hdm", make_image("b.hdm", kFloppy2HD, data_floppy("", {}))));
        rig.run_seconds(1);
        EXPECT_THAT(run_command(rig, std::string("DCACHE") + c.mode), HasSubstr("DCACHE INSTALLED"))
            << screen_text();

        const std::string size = std::to_string(big_file().size());
        for (const char* command : {"COPY A:\\BIG.DAT C:\\", "COPY C:\\BIG.DAT B:\\",
                                    "COPY B:\\BIG.DAT C:\\B2.DAT", "COPY C:\\B2.DAT C:\\B3.DAT"}) {
            EXPECT_THAT(run_command(rig, command, 30), HasSubstr("=>> ")) << screen_text();
        }
        for (const char* files :
             {"A:\\BIG.DAT C:\\B2.DAT", "B:\\BIG.DAT C:\\B3.DAT", "C:\\BIG.DAT B:\\BIG.DAT"}) {
            EXPECT_THAT(run_command(rig, std::string("FCMP ") + files, 30),
                        HasSubstr("\nSAME " + size + "\n"))
                << screen_text();
        }
        run_command(rig, "DEL C:\\BIG.DAT");
        run_command(rig, "DEL C:\\B3.DAT");
        EXPECT_THAT(run_command(rig, "FCMP A:\\AUTOEXEC.BAT C:\\BIG.DAT"), HasSubstr("OPEN FAILED"))
            << screen_text();

        // Another disk in B:, by way of an empty drive that DOS finds.
        diskbind_change_fdd(1, "");
        rig.run_seconds(1);
        type_line(rig, "DIR B:");
        ASSERT_TRUE(rig.run_until([] { return screen_text().find("(R)etry") != std::string::npos; }, 10))
            << screen_text();
        diskbind_change_fdd(1, rig.dir.put("b2.hdm", make_image("b2.hdm", kFloppy2HD,
                                                                data_floppy("ONE.DAT", small_file(3)))));
        rig.run_seconds(1);
        press(rig, strokes_for("R").front());
        ASSERT_TRUE(rig.run_until(at_prompt, 20)) << screen_text();
        EXPECT_THAT(screen_text(), HasSubstr("\nONE      DAT ")) << screen_text();
        EXPECT_THAT(run_command(rig, "COPY B:\\ONE.DAT C:\\", 30), HasSubstr("=>> ")) << screen_text();
        EXPECT_THAT(run_command(rig, "COPY C:\\B2.DAT B:\\", 30), HasSubstr("=>> ")) << screen_text();
        // The second time from the cache.
        for (int i = 0; i < 2; ++i) {
            EXPECT_THAT(run_command(rig, "FCMP B:\\ONE.DAT C:\\ONE.DAT"), HasSubstr("\nSAME 3000\n"))
                << screen_text();
        }

        const std::string counts = run_command(rig, "DCACHE S", 20);
        EXPECT_GT(number_after(counts, "HITS="), 0) << counts;
        EXPECT_EQ(number_after(counts, " REGS="), 0) << counts;
        EXPECT_EQ(number_after(counts, " XERR="), 0) << counts;
        EXPECT_EQ(number_after(counts, " FERR="), 0) << counts;
        EXPECT_GT(number_after(counts, " MEDIA="), 0) << counts;
        EXPECT_GT(number_after(counts, " VSYNCS="), 0) << counts;
        if (*c.mode != 0) {
            EXPECT_GT(number_after(counts, " FLUSHED="), 0) << counts;
        }

        const Bytes b1 = read_file(rig.dir / "b.hdm");
        const Bytes b2 = read_file(rig.dir / "b2.hdm");
        EXPECT_EQ(fat12_root_file(b1, "BIG.DAT"), big_file());
        EXPECT_EQ(fat12_root_file(b2, "ONE.DAT"), small_file(3));
        EXPECT_EQ(fat12_root_file(b2, "B2.DAT"), big_file());
        EXPECT_EQ(fat12_root_file(b2, "BIG.DAT"), std::nullopt);
        EXPECT_EQ(hard_disk_file(rig, c.disk, "B2.DAT"), big_file());
        EXPECT_EQ(hard_disk_file(rig, c.disk, "ONE.DAT"), small_file(3));
        EXPECT_EQ(hard_disk_file(rig, c.disk, "BIG.DAT"), std::nullopt);
        EXPECT_EQ(hard_disk_file(rig, c.disk, "B3.DAT"), std::nullopt);
    }
}

}  // namespace
}  // namespace mge::test
