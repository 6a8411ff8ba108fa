// A real DOS that this project did not write boots on every model, runs commands typed on the keyboard and
// writes a file into its disk image, and onto a hard disk.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "core/settings/config.h"
#include "support/dos_console.h"
#include "support/fat12.h"
#include "support/rig.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

class DosBoot : public DosTest {};

TEST_F(DosBoot, FreeDosBootsOnEveryModelRunsCommandsAndWritesAFile) {
    const Bytes original = read_file(freedos_image());
    for (const std::string model : {"VX", "VM", "EPSON"}) {
        SCOPED_TRACE(model);
        Rig rig;
        machine_config.model.assign(model);
        ASSERT_TRUE(boot_dos(rig, original)) << screen_text();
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

// Booted from the floppy, the DOS finds the partition of the hard disk through the BIOS, and writes a file
// there that the image holds: on a SASI disk of 256-byte sectors, and on one of 512.
TEST_F(DosBoot, FreeDosReadsAndWritesAHardDisk) {
    const Bytes original = read_file(freedos_image());
    for (const DosHardDisk& hard_disk : kDosHardDisks) {
        SCOPED_TRACE(hard_disk.name);
        Rig rig;
        attach_hard_disk(rig, hard_disk);
        ASSERT_TRUE(boot_dos(rig, original)) << screen_text();
        EXPECT_THAT(screen_text(), HasSubstr("\nC: SASI1:" + std::to_string(hard_disk.shape.sector_size) +
                                             " [MS-DOS          ]"))
            << screen_text();

        run_command(rig, "ECHO on the hard disk > C:\\H.TXT");
        EXPECT_THAT(run_command(rig, "DIR C:"), HasSubstr("\nH        TXT            19 ")) << screen_text();

        const auto written = hard_disk_file(rig, hard_disk, "H.TXT");
        ASSERT_TRUE(written.has_value());
        EXPECT_EQ(std::string(written->begin(), written->end()), "on the hard disk \r\n");
    }
}

}  // namespace
}  // namespace mge::test
