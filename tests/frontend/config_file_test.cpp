/*
 * Checks how settings pass between the global settings and the configuration file in the Rig's
 * directory. A test puts a file there and calls cfg_load, or fills machine_config, calls cfg_save
 * and then examines the text or loads it back. Because the settings are globals, the round-trip
 * tests reset machine_config between save and load; otherwise the value still in memory would pass
 * for the one read. One test goes on to power on the machine with the loaded names, and another
 * makes the save run out of room.
 */
#include "frontend/host/config_file.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cctype>

#include "base/host_file.h"
#include "core/settings/config.h"
#include "storage/sxsi.h"
#include "support/disk_images.h"
#include "support/file_size_limit.h"
#include "support/rig.h"

namespace mge::test {
namespace {

using testing::ElementsAre;

std::string section_line() {
    return '[' + std::string(edition.name) + "]\r\n";
}

TEST(ConfigFileInBothPrograms, ReadsEachKindOfValueFromItsOwnSection) {
    const Rig rig;
    std::string section_again = section_line();
    std::transform(section_again.begin(), section_again.end(), section_again.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    // clk_base=1 stands before any section line and clk_mult=9 stands in another section, so
    // neither counts: the clock stays 2457600 and the multiple 2. The section's second appearance,
    // in lower case, does count and sets the beep volume.
    rig.dir.put(edition.config_file, "clk_base=1\n" + section_line() +
                                         "E_RESUME=TRUE\nITF_WORK=1\nSNDboard=86\nExMemory=300\n"
                                         "DIPswtch=0x11  2 ? 33\npc_model=abcdefghij\n[Other]\nclk_mult=9\n" +
                                         section_again + "BEEP_vol=1\n");
    cfg_load();
    EXPECT_TRUE(host_config.resume);
    // The 1 does not switch this on, while TRUE in capitals did switch on the setting above.
    EXPECT_FALSE(machine_config.run_test_firmware);
    EXPECT_EQ(machine_config.sound_board, 0x86);
    // Only the low eight bits of the number remain: 300 - 256 = 44.
    EXPECT_EQ(machine_config.ext_mb, 44);
    // The ? leaves the third byte at its default, 7b, and the 33 behind it is not taken in its
    // place.
    EXPECT_THAT(machine_config.dip, ElementsAre(0x11, 0x02, 0x7B));
    EXPECT_EQ(machine_config.model.view(), "abcdefg");
    EXPECT_EQ(machine_config.multiple, 2);
    EXPECT_EQ(machine_config.base_clock, 2457600U);
    EXPECT_EQ(machine_config.beep_volume, 1);
}

TEST(ConfigFileInBothPrograms, WritesEveryKeySoThatItReadsBackUnchanged) {
    const Rig rig;
    // The name itself begins and ends with a quotation mark, so a reader that stripped an outer
    // pair from it would damage it.
    const std::string awkward = str_from_utf8("\"表\" \"disk\"");
    machine_config.hard_disks[0].assign(awkward);
    cfg_save();
    const std::string text = read_text(rig.dir / edition.config_file);
    EXPECT_THAT(text,
                testing::StartsWith(std::string(edition.byte_order_mark) + section_line() +
                                    "pc_model=VX\r\nclk_base=2457600\r\nclk_mult=2\r\nDIPswtch=3e 73 7b\r\n"
                                    "MEMswtch=48 05 04 00 01 00 00 6e\r\nExMemory=1\r\nITF_WORK=true\r\n"));
    EXPECT_THAT(text, testing::HasSubstr("\r\nFG_COLOR=ffffff\r\n"));
    // There is one = for each key, as no value here contains another.
    EXPECT_EQ(std::count(text.begin(), text.end(), '='), 58);

    machine_config = {};
    cfg_load();
    EXPECT_EQ(machine_config.hard_disks[0].view(), awkward);
}

// A host's file name may hold a line break, which the file cannot.
TEST(ConfigFileInBothPrograms, WritesATextWithALineBreakEmpty) {
    const Rig rig;
    // Written as it stands, the first name would put pc_model=EPSON on a line of its own and
    // change the model at the next load. The second tries the same with a lone carriage return.
    for (const std::string_view name : {"a\npc_model=EPSON\n.hdi", "b\rclk_mult=9.hdi"}) {
        machine_config = {};
        machine_config.hard_disks[0].assign(name);
        cfg_save();
        machine_config = {};
        cfg_load();
        EXPECT_EQ(machine_config.hard_disks[0].view(), "");
        EXPECT_EQ(machine_config.model.view(), "VX");
        EXPECT_EQ(machine_config.multiple, 2);
    }
}

// Cut to its setting, a file name would name another file, which the machine might open for writing.
TEST(ConfigFileInBothPrograms, DropsAFileNameThatDoesNotFit) {
    const Rig rig;
    const std::string name = "/" + std::string(kMaxPath, 'd');
    std::string lines = section_line();
    for (const char* key : {"HDD1FILE", "HDD2FILE", "fontfile", "biospath"}) {
        lines += std::string(key) + "=" + name + "\r\n";
    }
    rig.dir.put(edition.config_file, lines);
    cfg_load();
    EXPECT_EQ(machine_config.hard_disks[0].view(), "");
    EXPECT_EQ(machine_config.hard_disks[1].view(), "");
    EXPECT_EQ(machine_config.font_file.view(), "");
    EXPECT_EQ(machine_config.support_dir.view(), "");
}

// The program has no command line and keeps its files in its own folder: a name without a folder, as a
// user writes it into the file that lies there, is found there wherever the program was started from.
TEST(ConfigFileInBothPrograms, NamesWithoutAFolderAreInTheProgramDirectory) {
    Rig rig;
    rig.dir.put("disks/first.thd", make_thd(kSmallHardDisk));
    rig.dir.put("support/marker", "found");
    rig.dir.put(edition.config_file, section_line() + "HDD1FILE=disks/first.thd\r\nbiospath=support\r\n");
    cfg_load();
    // The marker's text, "found", is five bytes long, so the size shows that the right file was
    // reached.
    EXPECT_EQ(hf_get_size(hf_open_read(machine_support_path("marker"))), 5);
    rig.power_on();
    EXPECT_EQ(sxsi_get_image_path(0), "disks/first.thd");
    Bytes sector(kSmallHardDisk.sector_size);
    EXPECT_EQ(sxsi_read_sectors(0, 0, sector), DiskStatus::Ok);
}

TEST(ConfigFile, SurvivesAFullDisk) {
    const Rig rig;
    rig.dir.put(edition.config_file, "the old settings");
    {
        // The 58 keys need more than 100 bytes, so this save cannot complete. The limit ends with
        // the block, before the checks.
        const FileSizeLimit full_disk(100);
        cfg_save();
    }
    EXPECT_EQ(read_text(rig.dir / edition.config_file), "the old settings");
    // The one entry is the configuration file: a failed save leaves no partly written file beside
    // it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(rig.dir.path()), {}), 1);
}

}  // namespace
}  // namespace mge::test
