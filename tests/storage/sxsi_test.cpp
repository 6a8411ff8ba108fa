// Hard-disk and CD images in the device table.

#include "storage/sxsi.h"

#include <gmock/gmock.h>

#include <fstream>

#include "core/settings/config.h"
#include "storage/disk_binding.h"
#include "support/disk_images.h"

namespace mge::test {
namespace {

// Drives device 0 of the table through a scratch directory. Each test starts from a newly
// initialised table, writes an image under a name whose extension helps decide how it is opened,
// and then checks statuses, data and the bytes left in the file. A later attach in the same test
// replaces the image in device 0.
class Sxsi : public testing::Test {
protected:
    Sxsi() { sxsi_init_table(); }

    bool attach(std::string_view name, std::span<const u8> image,
                SxsiDeviceKind kind = SxsiDeviceKind::HardDisk) {
        // The kind is set before the image is opened, so that a CD image is not judged as a hard
        // disk.
        sxsi_set_kind(0, kind);
        return sxsi_open_image(0, dir.put(name, image));
    }

    // Empty when the read fails.
    static Bytes read(u32 sector, std::size_t size) {
        Bytes data(size);
        return sxsi_read_sectors(0, sector, data) == DiskStatus::Ok ? data : Bytes{};
    }

    TempDir dir;
    // Bound once to the table entry itself, so it shows the state after each later attach without
    // being fetched again.
    const SxsiDevice& device = *sxsi_get_device(0);
};

TEST_F(Sxsi, RefusesNonsensicalHardDisks) {
    const Bytes hdi = make_hdi(kSmallHardDisk);
    // In an HDI header the header size is at 8, the sector size at 16, then sectors, surfaces and
    // cylinders at 20, 24 and 28. 256 sectors and 65536 cylinders are each one more than 8 and 16
    // bits hold, and would become 0 if cut to that width.
    const std::pair<const char*, Bytes> cases[] = {
        {"other.hdd", hdi},
        {"empty.thd", {}},
        {"no cylinders.thd", Bytes(4096)},
        {"signature.nhd", patched(make_nhd(kSmallHardDisk), 14, Bytes{'1'})},
        {"short.nhd", slice(make_nhd(kSmallHardDisk), 0, 511)},
        {"no header.hdi", patched32(hdi, 8, 0)},
        {"384.hdi", patched32(hdi, 16, 384)},
        {"65536.hdi", patched32(hdi, 16, 65536)},
        {"sectors.hdi", patched32(hdi, 20, 256)},
        {"surfaces.hdi", patched32(hdi, 24, 0)},
        {"cylinders.hdi", patched32(hdi, 28, 65536)},
    };
    for (const auto& [name, image] : cases) {
        EXPECT_FALSE(attach(name, image)) << name;
        // A refused image must leave the device unusable, not half attached with a geometry taken
        // from the bad header.
        EXPECT_EQ(sxsi_write_sectors(0, 0, Bytes(256)), DiskStatus::NotReady) << name;
    }
}

TEST_F(Sxsi, KnowsTheStandardDrives) {
    // The header alone is enough here: an image that lacks its sectors still opens, and the drive
    // type follows from the geometry. The base is 4 surfaces of 33 sectors of 256 bytes; with 153
    // cylinders that is type 0, while 154 cylinders or 512-byte sectors match no standard drive
    // and give 15.
    const Bytes header = slice(make_hdi({1, 4, 33, 256}), 0, kHdiHeaderSize);
    const std::pair<Bytes, int> cases[] = {
        {patched32(header, 28, 153), 0},
        {patched32(patched32(header, 28, 615), 24, 8), 6},
        {patched32(patched32(header, 28, 153), 16, 512), 15},
        {patched32(header, 28, 154), 15},
    };
    for (const auto& [image, type] : cases) {
        ASSERT_TRUE(attach("type.HDI", image));
        EXPECT_EQ(device.geometry.media_type, type);
    }
}

TEST_F(Sxsi, TransfersStayWithinTheDiskAndTheFile) {
    constexpr u32 kTotal = kSmallHardDisk.size() / 256;
    const Bytes image = make_nhd(kSmallHardDisk);
    ASSERT_TRUE(attach("end.nhd", image));
    Bytes data(512);
    EXPECT_EQ(read(kTotal - 1, 256), slice(image, image.size() - 256, 256));
    // A start beyond the last sector and a transfer that merely runs over the end are told apart:
    // 512 bytes from sector kTotal - 1 need one sector too many.
    EXPECT_EQ(sxsi_read_sectors(0, kTotal, data), DiskStatus::EquipmentCheck);
    EXPECT_EQ(sxsi_read_sectors(0, kTotal - 1, data), DiskStatus::BadAddress);
    EXPECT_EQ(sxsi_read_sectors(kSxsiScsi, 0, data), DiskStatus::NotReady);
    EXPECT_EQ(sxsi_format_track(0, kTotal - 32), DiskStatus::NotWritable);
    EXPECT_EQ(sxsi_write_sectors(0, 1, {}), DiskStatus::Ok);
    EXPECT_EQ(read_file(dir / "end.nhd"), image);

    // The header still describes the whole disk, but the file ends after ten sectors. A write to
    // sector 100 must fail and must not lengthen the file.
    const Bytes cut = slice(image, 0, kNhdHeaderSize + 10 * 256);
    ASSERT_TRUE(attach("cut.nhd", cut));
    EXPECT_EQ(sxsi_write_sectors(0, 100, data), DiskStatus::NotWritable);
    EXPECT_EQ(read_file(dir / "cut.nhd"), cut);
}

// Sector 0 lies where the header says, which need not be where the usual tools put it.
TEST_F(Sxsi, SectorsBeginWhereTheHeaderSays) {
    // Raises the header size in its field and puts filler between the old header and sector 0.
    // Code that assumed the usual header size would read from the wrong place.
    const auto grown = [](const Bytes& image, std::size_t size_field, std::size_t old_size, u32 new_size) {
        Bytes bigger = patched32(image, size_field, new_size);
        bigger.insert(bigger.begin() + old_size, new_size - old_size, 0xEE);
        return bigger;
    };
    const std::pair<const char*, Bytes> cases[] = {
        {"big.nhd", grown(make_nhd(kSmallHardDisk), 0x110, kNhdHeaderSize, 1024)},
        {"big.hdi", grown(make_hdi(kSmallHardDisk), 8, kHdiHeaderSize, 8192)},
    };
    for (const auto& [name, image] : cases) {
        ASSERT_TRUE(attach(name, image)) << name;
        EXPECT_EQ(read(1, 256), slice(disk_contents(kSmallHardDisk), 256, 256)) << name;
    }
}

TEST_F(Sxsi, ReachesSectorsBeyondFourGigabytes) {
    constexpr DiskShape kLarge{9000, 16, 64, 512};
    // Sector 8388609, at byte 2^32 + 512 of the disk. An offset cut to 32 bits would be 512, which
    // is sector 1, so the test ends by checking that sector 1 is unchanged.
    constexpr u32 kSector = (u64{1} << 32) / 512 + 1;
    // Only one cylinder is built in memory; the header is patched to claim 9000, and the file is
    // stretched to match after attach has written it.
    const Bytes start = patched32(make_hdi({1, 16, 64, 512}), 28, kLarge.cylinders);
    ASSERT_TRUE(attach("large.hdi", start));
    std::filesystem::resize_file(dir / "large.hdi", kHdiHeaderSize + kLarge.size());  // sparse

    ASSERT_EQ(sxsi_write_sectors(0, kSector, Bytes(512, 'W')), DiskStatus::Ok);
    std::ifstream file(dir / "large.hdi", std::ios::binary);
    EXPECT_EQ(file.seekg(kHdiHeaderSize + u64{kSector} * 512).get(), 'W');
    // Closing the files does not detach the device: the next read still works.
    sxsi_close_files();
    EXPECT_EQ(read(1, 512), slice(start, kHdiHeaderSize + 512, 512));
}

TEST_F(Sxsi, SecondDiskBecomesTheFirstAndIsMountedOnce) {
    const std::string second = dir.put("second.thd", make_thd(kSmallHardDisk));
    diskbind_set_hdd_file(0, dir.put("first.thd", make_thd(kSmallHardDisk)));
    diskbind_set_hdd_file(1, second);
    EXPECT_NE(config_changes & kMachineConfigChanged, 0U);
    EXPECT_FALSE(device.connected) << "not before the reset";
    diskbind_attach_hdds();
    EXPECT_EQ(sxsi_get_image_path(1), second);

    // With the first setting empty, the second disk moves up to device 0. Device 1 must then be
    // emptied, or two devices would write to one file.
    diskbind_set_hdd_file(0, {});
    diskbind_attach_hdds();
    EXPECT_EQ(sxsi_get_image_path(0), second);
    EXPECT_EQ(sxsi_get_image_path(1), "");
    EXPECT_EQ(sxsi_get_kind(1), SxsiDeviceKind::None);
}

TEST_F(Sxsi, IsoAndRawImagesGiveTheSameData) {
    const Bytes iso = make_iso(20);
    for (const Bytes& image : {iso, make_raw_cd(20)}) {
        ASSERT_TRUE(attach("disc.img", image, SxsiDeviceKind::CdRom));
        EXPECT_EQ(device.geometry.total_sectors, 20U);
        EXPECT_EQ(device.geometry.media_type, 0x10);
        sxsi_close_files();
        // 5000 bytes are two blocks of 2048 and 904 bytes of a third, so the transfer ends partway
        // through sector 19, the last one.
        EXPECT_EQ(read(17, 5000), slice(iso, 17 * 2048, 5000));
        EXPECT_EQ(read(19, 2049), Bytes{});
        EXPECT_EQ(sxsi_write_sectors(0, 0, Bytes(2048)), DiskStatus::NotReady);
        // One byte less leaves no whole number of sectors. This comes last in the loop because it
        // replaces the image under test.
        EXPECT_FALSE(attach("cut.img", slice(image, 0, image.size() - 1), SxsiDeviceKind::CdRom));
    }
    EXPECT_FALSE(
        attach("blocks.img", patched(iso, 16 * 2048 + 128, Bytes{0x00, 0x02}), SxsiDeviceKind::CdRom))
        << "a volume of 512-byte blocks";
}

TEST_F(Sxsi, CueSheetListsTheTracksOfAnImageBesideIt) {
    const auto attach_cue = [&](const std::string& text) {
        return attach("disc.CUE", bytes_of_text(text), SxsiDeviceKind::CdRom);
    };
    dir.put("my disc.bin", make_raw_cd(20));
    ASSERT_TRUE(attach_cue(make_cue("my disc.bin") + "index 02 1:00:00\nINDEX 03 01:02:05\n"));
    // Positions count 75 frames a second: 01:02:05 is 62 * 75 + 5 = 4655. The lower-case keyword
    // is accepted, but the one-digit minute gives position 0. The closing 0xAA entry, at the
    // image's 20 sectors, is not included in track_count, hence the + 1.
    EXPECT_THAT(std::span(device.cd->tracks).first(device.cd->track_count + 1),
                testing::ElementsAre(CdTrackEntry{0x14, 1, 0}, CdTrackEntry{0x10, 2, 4500},
                                     CdTrackEntry{0x10, 2, 4650}, CdTrackEntry{0x10, 2, 0},
                                     CdTrackEntry{0x10, 2, 4655}, CdTrackEntry{0x10, 0xAA, 20}));
    EXPECT_EQ(device.geometry.media_type, 0x30);
    sxsi_close_files();
    EXPECT_EQ(read(3, 2048), slice(make_iso(20), 3 * 2048, 2048));

    std::string many = make_cue("my disc.bin");
    for (int i = 0; i < 200; ++i) {
        many += "INDEX 01 02:00:00\n";
    }
    ASSERT_TRUE(attach_cue(many));
    // Entries beyond 99 are dropped and the sheet still opens.
    EXPECT_EQ(device.cd->track_count, 99U);

    EXPECT_FALSE(attach_cue("TRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"));
    // A name that does not fit must not open the file that it would be cut to.
    const std::string longest(kMaxPath - 2 - dir.path().native().size(), 'x');
    dir.put(longest, make_raw_cd(20));
    EXPECT_TRUE(attach_cue(make_cue(longest)));
    EXPECT_FALSE(attach_cue(make_cue(longest + "y")));

    // A sheet kept apart from its image may give the image's whole path.
    const std::string whole_path = dir.put("elsewhere.bin", make_raw_cd(20));
    EXPECT_TRUE(attach("sheets/disc.cue", bytes_of_text(make_cue(whole_path)), SxsiDeviceKind::CdRom));
}

TEST_F(Sxsi, CueSheetWithAFileForEachTrackReadsTheFirst) {
    dir.put("disc (Track 1).bin", make_raw_cd(20));
    // Its 30 sectors differ from the first file's 20, so the total shows that the second FILE line
    // neither replaces the first image nor adds to it.
    dir.put("disc (Track 2).bin", Bytes(2352 * 30));
    const std::string cue =
        "FILE \"disc (Track 1).bin\" BINARY\r\n"
        "  TRACK 01 MODE1/2352\r\n"
        "    INDEX 01 00:00:00\r\n"
        "FILE \"disc (Track 2).bin\" BINARY\r\n"
        "  TRACK 02 AUDIO\r\n"
        "    INDEX 00 00:00:00\r\n"
        "    INDEX 01 00:02:00\r\n";
    ASSERT_TRUE(attach("disc.cue", bytes_of_text(cue), SxsiDeviceKind::CdRom));
    EXPECT_EQ(device.geometry.total_sectors, 20U);
    sxsi_close_files();
    EXPECT_EQ(read(3, 2048), slice(make_iso(20), 3 * 2048, 2048));
}

}  // namespace
}  // namespace mge::test
