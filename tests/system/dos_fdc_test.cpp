// A game's loader under a real DOS that drives the floppy controller and the DMA controller itself, through
// the 1 MB interface's ports, DMA channel 2 and request 11: it seeks, reads IDs, reads sectors with odd IDs
// from a D88 disk in B: and a whole stretch of DOS's own disk in A: across both sides, reads in the wrong
// recording mode, with the wrong length code and beyond the last cylinder, reads across a 64 KB boundary
// and waits for the disk in B: to be changed. Then DOS must go on with its floppies. The program is
// tests/guest/dos_fdc.asm; the test works out every answer and byte from the disks that it made.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "storage/disk_binding.h"
#include "support/disk_images.h"
#include "support/dos_console.h"
#include "support/fat12.h"
#include "support/rig.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

class DosFdc : public DosTest {};

Bytes pattern(std::size_t size, u8 seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<u8>(i * 13 + seed + (i >> 8));
    }
    return bytes;
}

TEST_F(DosFdc, LoaderDrivesTheControllerItselfAndGivesTheDrivesBack) {
    // Cylinder 3 of B: holds an FM sector first, then four of 1 KB whose IDs name another cylinder and head.
    D88Disk disk_b{.tracks = std::vector<D88Track>(8)};
    disk_b.tracks[6].push_back({.id = {3, 0, 1, 0}, .data = pattern(128, 0x80), .fm = true});
    for (u8 r = 0xF1; r <= 0xF4; ++r) {
        disk_b.tracks[6].push_back({.id = {0x2A, 0x07, r, 3}, .data = pattern(1024, r)});
    }
    Bytes system = dos_floppy_with({{"dos_fdc", "DFDC"}});
    ASSERT_TRUE(
        fat12_add_root_file(system, "NOTE.TXT", Bytes{'F', 'D', 'C', ' ', 'N', 'O', 'T', 'E', 13, 10}));

    Rig rig;
    ASSERT_TRUE(boot_dos(rig, system)) << screen_text();
    diskbind_insert_fdd(1, rig.dir.put("b.d88", disk_b.bytes()));
    rig.run_frames(2);
    Bytes second = fat12_empty_volume(floppy_format(kFloppy2HD, 1, 192, 0xFE, 2));
    ASSERT_TRUE(fat12_add_root_file(second, "DISK2.TXT", Bytes{'T', 'W', 'O', 13, 10}));
    const std::string second_path = rig.dir.put("b2.hdm", disk_contents(kFloppy2HD, second));

    type_line(rig, "DFDC");
    ASSERT_TRUE(rig.run_until([] { return screen_shows("CHANGE B"); }, 15)) << screen_text();
    diskbind_change_fdd(1, second_path);
    ASSERT_TRUE(rig.run_until(at_prompt, 15)) << screen_text();
    const std::string answer = answer_to("DFDC");

    const char* const lines[] = {
        "SPECIFY\n",
        "RCAL 21 00\n",
        "SEEK 21 03\n",
        "SDS 29\n",
        "RID 01 00 00 2A 07 F1 03\n",   // the FM ID passes by unseen
        "READ 01 00 00 2A 07 F4 03\n",  // the terminal count after the third sector
        "BADN 41 04 00 2A 07 F1 02\n",  // no such length code: no data
        "FMID 41 04 00 2A 07 F1 03\n",  // not in FM, though the track has an FM ID
        "FM 01 00 00 04 00 01 00\n",    // the last sector (EOT): the next cylinder
        "FAR 21 5A\n",                  // the controller counts the steps, wherever the head stops
        "RIDF 41 01 00",                // nothing there
        "RDF 41 01 00 5A 00 01 03\n",   // no ID at all: a missing address mark, not "no data"
        "BACK 21 03\n",
        "ACRS 01 00 00 2B 07 01 03\n",
        "SKA 20 02\n",
        "MT 04 00 00 02 01 03 03\n",     // two sectors of side 0 and two of side 1
        "CHANGE B\nSIS SDS C9 03 09\n",  // the disk goes: not ready
        "SIS SDS C1 03 29\n",            // the new one comes
        "DONE\n",
    };
    for (const char* line : lines) {
        EXPECT_THAT(answer, HasSubstr(line)) << screen_text();
    }

    Bytes read(0x2800);
    for (u8 r = 0xF1; r <= 0xF3; ++r) {
        read = patched(read, (r - 0xF1) * 1024, pattern(1024, r));
    }
    read = patched(read, 0xC00, pattern(128, 0x80));
    read = patched(read, 0x1000, slice(system, kFloppy2HD.offset(2, 0, 6), 2048));
    read = patched(read, 0x1800, slice(system, kFloppy2HD.offset(2, 1, 0), 2048));
    read = patched(read, 0x2000, pattern(1024, 0xF3));
    read = patched(read, 0x2400, pattern(1024, 0xF4));
    const auto file = fat12_root_file(read_file(rig.dir / kDosFloppy), "READ.BIN");
    ASSERT_TRUE(file.has_value());
    EXPECT_TRUE(*file == read);

    EXPECT_THAT(run_command(rig, "DIR A:"), HasSubstr("NOTE     TXT")) << screen_text();
    EXPECT_THAT(run_command(rig, "TYPE A:NOTE.TXT"), HasSubstr("FDC NOTE")) << screen_text();
    EXPECT_THAT(run_command(rig, "DIR B:"), HasSubstr("DISK2    TXT")) << screen_text();
    EXPECT_THAT(run_command(rig, "TYPE B:DISK2.TXT"), HasSubstr("TWO")) << screen_text();
}

}  // namespace
}  // namespace mge::test
