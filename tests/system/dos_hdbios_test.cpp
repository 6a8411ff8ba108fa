// The hard-disk BIOS as installers, format programs and backup tools call it under a real DOS: each unit
// sensed, present or not, sectors verified, read and written across the ends of tracks and cylinders, and
// a disk laid out through the BIOS alone that DOS then uses as its own.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "storage/disk_binding.h"
#include "support/disk_images.h"
#include "support/dos_console.h"
#include "support/fat12.h"
#include "support/rig.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

class DosHardDiskBios : public DosTest {};

// One INT 1Bh as HDCALL makes it, and what it must answer. The registers that a call does not answer in
// are left as they were.
struct Call {
    u16 ax, bx, cx, dx;
    u8 ah;
    bool carry;
    u16 bx_after, cx_after, dx_after;
};

Call keeps(u16 ax, u16 bx, u16 cx, u16 dx, u8 ah) {
    return {ax, bx, cx, dx, ah, ah >= 0x20, bx, cx, dx};
}

// Each line of CALLS.BAT makes the calls of one group and adds what HDCALL printed to OUT.TXT.
std::string batch_for(const std::vector<std::vector<Call>>& groups) {
    std::string batch = "@ECHO OFF\r\n";
    for (const std::vector<Call>& calls : groups) {
        batch += "HDCALL";
        for (const Call& c : calls) {
            char words[32];
            std::snprintf(words, sizeof words, " %X %X %X %X", c.ax, c.bx, c.cx, c.dx);
            batch += words;
        }
        batch += " >> OUT.TXT\r\n";
    }
    return batch;
}

std::string answer_for(const Call& c) {
    char line[96];
    std::snprintf(line, sizeof line, "%04X: AH=%02X CF=%d BX=%04X CX=%04X DX=%04X SUM=", c.ax, c.ah,
                  c.carry ? 1 : 0, c.bx_after, c.cx_after, c.dx_after);
    return line;
}

// The floppy with HDCALL and the batch on it.
Bytes floppy_for(const std::vector<std::vector<Call>>& groups) {
    Bytes floppy = dos_floppy_with({{"dos_hdcall", "HDCALL"}});
    const std::string batch = batch_for(groups);
    EXPECT_TRUE(fat12_add_root_file(floppy, "CALLS.BAT", Bytes(batch.begin(), batch.end())));
    return floppy;
}

// What the calls printed, as the floppy holds it after CALLS.
std::string calls_answered(Rig& rig) {
    run_command(rig, "CALLS", 20);
    const auto out = fat12_root_file(read_file(rig.dir / kDosFloppy), "OUT.TXT");
    return out ? std::string(out->begin(), out->end()) : std::string("no OUT.TXT");
}

// A SASI drive of a standard type (15 MB, 310 cylinders of 6 heads) and a small disk of 512-byte sectors,
// as units 0 and 1, and what HDCALL answered to the groups of calls under the DOS booted with them.
std::string answered_by_two_disks(const std::vector<std::vector<Call>>& groups) {
    Rig rig;
    diskbind_set_hdd_file(0, rig.dir.put("sasi.nhd", make_nhd({310, 6, 33, 256})));
    diskbind_set_hdd_file(1, rig.dir.put("small.hdi", make_hdi({20, 4, 17, 512})));
    EXPECT_TRUE(boot_dos(rig, floppy_for(groups))) << screen_text();
    return calls_answered(rig);
}

void expect_answers(const std::vector<std::vector<Call>>& groups) {
    const std::string answer = answered_by_two_disks(groups);
    for (const std::vector<Call>& calls : groups) {
        for (const Call& c : calls) {
            EXPECT_THAT(answer, HasSubstr(answer_for(c))) << answer;
        }
    }
    EXPECT_THAT(answer, HasSubstr("EQ=0303\r\n")) << "two hard disks, two floppy drives\n" << answer;
}

// An installer finds the disks by sensing each unit with the old sense and the new: the drive type of a
// standard SASI drive in AH, 0Fh for any other, and the geometry from the new; the units without a disk
// refused with every register kept. Recorded again, the drives are as the start-up found them.
TEST_F(DosHardDiskBios, EachUnitSensedAsAnInstallerFindsItsDisks) {
    expect_answers({
        {
            keeps(0x0480, 0, 0, 0, 0x02),  // 15 MB
            {0x8480, 0, 0, 0, 0x02, false, 256, 310, 0x0621},
            {0x8400, 0, 0, 0, 0x02, false, 256, 310, 0x0621},
            keeps(0x0481, 0, 0, 0, 0x0F),
            {0x8481, 0, 0, 0, 0x0F, false, 512, 20, 0x0411},
        },
        {
            keeps(0x8482, 0x1111, 0x2222, 0x3333, 0x60),
            keeps(0x0483, 0x1111, 0x2222, 0x3333, 0x60),
            keeps(0x8402, 0x1111, 0x2222, 0x3333, 0x60),
            keeps(0x0381, 0, 0, 0, 0x00),
        },
    });
}

// A format program verifies each track, and a utility finds the end of a disk of unknown size by verifying
// until a verify fails: sectors beyond the end, by cylinder, head and sector or by number, fail a verify as
// they fail a read, while the last track verifies.
TEST_F(DosHardDiskBios, SectorsBeyondTheEndFailAVerifyAsAReadDoes) {
    constexpr u16 kSectors = 20 * 4 * 17;
    std::vector<Call> verified = {
        keeps(0x0101, 17 * 512, kSectors - 17, 0, 0x00),  // the last track, by number
        keeps(0x0181, 17 * 512, 19, 0x0300, 0x00),
    };
    const std::array<Call, 4> beyond = {
        keeps(0x0181, 512, 20, 0x0000, 0xD0),  // the cylinder after the last
        keeps(0x0181, 512, 0, 0x0400, 0xD0),   // a head that is not there
        keeps(0x0181, 512, 0, 0x0011, 0xD0),   // nor this sector
        keeps(0x0101, 512, kSectors, 0, 0xD0),
    };
    std::vector<Call> read;
    for (Call c : beyond) {
        verified.push_back(c);
        c.ax += 0x0500;
        read.push_back(c);
    }
    expect_answers({verified, read});
}

// An installer lays a disk out through the BIOS alone, from an image of it in a file (HDINST: each track
// formatted and verified, the sectors written in pieces that run across tracks and cylinders, and read back
// 64 KB at a time); the disk then holds the file's sectors and nothing else, and after a restart DOS takes
// its partition as C:, reads the file on it and writes another.
TEST_F(DosHardDiskBios, DiskLaidOutThroughTheBiosServesDos) {
    Rig rig;
    constexpr DiskShape kShape{8, 4, 17, 512};
    const std::vector<DosPartition> partitions = {{.first_cylinder = 1, .cylinders = 7}};
    Bytes disk = partitioned_disk(kShape, partitions);
    const std::size_t at = partition_offset(kShape, partitions[0]);
    Bytes volume = slice(disk, at, disk.size() - at);
    const std::string text = "Laid out by the BIOS\r\n";
    ASSERT_TRUE(fat12_add_root_file(volume, "HELLO.TXT", Bytes(text.begin(), text.end())));
    std::ranges::copy(volume, disk.begin() + at);

    diskbind_set_hdd_file(0, rig.dir.put("blank.hdi", make_hdi(kShape)));
    Bytes floppy = dos_floppy_with({{"dos_hdinst", "HDINST"}});
    ASSERT_TRUE(fat12_add_root_file(floppy, "DISK.BIN", disk));
    ASSERT_TRUE(boot_dos(rig, floppy)) << screen_text();
    EXPECT_THAT(run_command(rig, "HDINST", 20), HasSubstr("DONE DIFF=0\n")) << screen_text();
    EXPECT_TRUE(slice(read_file(rig.dir / "blank.hdi"), kHdiHeaderSize, disk.size()) == disk);

    rig.power_off();
    ASSERT_TRUE(boot_dos(rig, read_file(rig.dir / kDosFloppy))) << screen_text();
    EXPECT_THAT(run_command(rig, "TYPE C:\\HELLO.TXT"), HasSubstr("\n" + text.substr(0, text.size() - 2)))
        << screen_text();
    EXPECT_THAT(run_command(rig, "COPY C:\\HELLO.TXT C:\\COPY.TXT"), HasSubstr("=>> C:\\COPY.TXT"))
        << screen_text();
    const Bytes written = read_file(rig.dir / "blank.hdi");
    EXPECT_EQ(fat12_root_file(slice(written, kHdiHeaderSize + at, disk.size() - at), "COPY.TXT"),
              Bytes(text.begin(), text.end()));
}

}  // namespace
}  // namespace mge::test
