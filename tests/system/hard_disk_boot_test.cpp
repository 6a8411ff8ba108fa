// Both real executables boot a hard disk, whose boot sector writes to it and powers off.

#include <gtest/gtest.h>

#include "support/disk_images.h"
#include "support/program.h"

namespace mge::test {
namespace {

TEST(HardDiskBoot, FromAJapaneseFolderWritesASectorAndPowersOff) {
    const Bytes code = guest_program("boot_copy");
    const Bytes contents = disk_contents(kSmallHardDisk, code);
    const Bytes copied = patched(contents, kSmallHardDisk.offset(1, 0, 3),
                                 slice(contents, kSmallHardDisk.offset(1, 1, 2), 256));

    for (const Deliverable& which : kBothPrograms) {
        SCOPED_TRACE(which.name);
        Program program(which);
        // In Shift-JIS both ソ and 表 end in the byte of a backslash.
        const auto image = program.dir / "ソフト一覧表/起動ディスク.hdi";
        write_file(image, make_hdi(kSmallHardDisk, code));
        program.configure("HDD1FILE = " + image.string() + "\n");

        ASSERT_EQ(program.start().wait(), 0) << program.output();
        EXPECT_TRUE(read_file(image) == make_hdi(kSmallHardDisk, copied));
    }
}

}  // namespace
}  // namespace mge::test
