// A real DOS that this project did not write boots on every model, runs commands typed on the keyboard and
// writes a file into its disk image, and onto a hard disk.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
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

TEST(DosBoot, FreeDosBootsOnEveryModelRunsCommandsAndWritesAFile) {
    const std::filesystem::path original = freedos_image();
    if (!std::filesystem::is_regular_file(original)) {
        GTEST_SKIP() << "no DOS at " << original;
    }
    for (const std::string model : {"VX", "VM", "EPSON"}) {
        SCOPED_TRACE(model);
        Rig rig;
        machine_config.model.assign(model);
        ASSERT_TRUE(boot_dos(rig, read_file(original))) << screen_text();
        EXPECT_NE(screen_text().find("AUTOEXEC reached"), std::string::npos) << screen_text();

        EXPECT_THAT(run_command(rig, "VER"), HasSubstr("\nFreeCom version 0.87")) << screen_text();

        const std::string listing = run_command(rig, "DIR");
        for (const char* line : {"Volume in drive A is FREEDOS98\n", "\nKERNEL   SYS ", "\nCOMMAND  COM ",
                                 "\nCONFIG   SYS ", "\nAUTOEXEC BAT ", " 4 file(s) "}) {
            EXPECT_THAT(listing, HasSubstr(line)) << screen_text();
        }

        run_command(rig, "ECHO hello > A:\\T.TXT");
        const auto written = fat12_root_file(read_file(rig.dir / kDosFloppy), "T.TXT");
        ASSERT_TRUE(written.has_value());
        // DOS keeps the blank before the redirection.
        EXPECT_EQ(std::string(written->begin(), written->end()), "hello \r\n");
    }
}

struct HardDisk {
    const char* name;
    DiskShape shape;
    Bytes (*make)(const DiskShape&, std::span<const u8>);
    std::size_t header_size;
    const char* as_found;
};

// Booted from the floppy, the DOS finds the partition of the hard disk through the BIOS, and writes a file
// there that the image holds: on a SASI disk of 256-byte sectors, and on one of 512.
TEST(DosBoot, FreeDosReadsAndWritesAHardDisk) {
    const std::filesystem::path original = freedos_image();
    if (!std::filesystem::is_regular_file(original)) {
        GTEST_SKIP() << "no DOS at " << original;
    }
    const HardDisk hard_disks[] = {
        {"disk.thd", {20, 8, 33, 256}, make_thd, kThdHeaderSize, "\nC: SASI1:256 [MS-DOS          ]"},
        {"disk.nhd", {40, 8, 17, 512}, make_nhd, kNhdHeaderSize, "\nC: SASI1:512 [MS-DOS          ]"},
    };
    for (const HardDisk& hard_disk : hard_disks) {
        SCOPED_TRACE(hard_disk.name);
        Rig rig;
        const Bytes disk = hard_disk.make(hard_disk.shape, fat12_partitioned_disk(hard_disk.shape));
        diskbind_set_hdd_file(0, rig.dir.put(hard_disk.name, disk));
        ASSERT_TRUE(boot_dos(rig, read_file(original))) << screen_text();
        EXPECT_THAT(screen_text(), HasSubstr(hard_disk.as_found)) << screen_text();

        run_command(rig, "ECHO on the hard disk > C:\\H.TXT");
        EXPECT_THAT(run_command(rig, "DIR C:"), HasSubstr("\nH        TXT            19 ")) << screen_text();

        const Bytes image = read_file(rig.dir / hard_disk.name);
        const std::size_t partition = hard_disk.header_size + fat12_partition_offset(hard_disk.shape);
        const auto written = fat12_root_file(std::span(image).subspan(partition), "H.TXT");
        ASSERT_TRUE(written.has_value());
        EXPECT_EQ(std::string(written->begin(), written->end()), "on the hard disk \r\n");
    }
}

}  // namespace
}  // namespace mge::test
