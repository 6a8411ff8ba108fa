// The floppy image formats, driven through the drive operations.

#include <gtest/gtest.h>

#include "storage/floppy_drive.h"
#include "support/disk_images.h"
#include "support/file_size_limit.h"

namespace mge::test {
namespace {

constexpr DiskShape kTiny{3, 2, 2, 256, 0x90};
constexpr std::size_t kD88DiskSize = 28;
constexpr std::size_t kD88Offsets = 32;

class FloppyImage : public testing::Test {
protected:
    FloppyImage() {
        fdd_clear_all();
        fdc = {};
        fdc.density = Density::High;
        fdc.recording = kRecordingMfm;
    }

    bool insert(std::string_view name, const Bytes& image) {
        file = dir / name;
        fdd_open_image(0, dir.put(name, image));
        return fdd_has_image(0);
    }

    static void place_head(u8 cylinder, u8 head) {
        fdc.seek_target = cylinder;
        fdc.head = head;
        fdd_seek_track();
    }

    // Empty when the read fails.
    static Bytes read(SectorId id) {
        fdc.id = id;
        return fdd_read_sector() ? slice(fdc.buffer, 0, fdc.bytes_left) : Bytes{};
    }

    static bool write(SectorId id) {
        fdc.id = id;
        return fdd_write_sector() && fdd_write_back();
    }

    // Formats the track under the head as `track` is.
    static bool format(const D88Track& track) {
        fdc.format_sectors = track.size();
        fdc.format_fill = track[0].data[0];
        fdc.id.n = track[0].id[3];
        return fdd_format_begin() && std::ranges::all_of(track, [](const D88Sector& sector) {
                   return fdd_format_add_sector(load_le<SectorId>(sector.id.data()));
               });
    }

    static D88Track blank_track(u8 cylinder, u8 head, u8 sectors, u8 length_code) {
        D88Track track;
        for (u8 r = 1; r <= sectors; ++r) {
            track.push_back({{cylinder, head, r, length_code}, Bytes(128U << length_code, 0xE5)});
        }
        return track;
    }

    TempDir dir;
    std::filesystem::path file;
};

TEST_F(FloppyImage, OpensOnlyWhatItRecognises) {
    const Bytes fdi = make_fdi(kTiny);
    const struct {
        const char* name;
        Bytes image;
        FloppyImageKind kind;
    } cases[] = {
        {"DISK.D98", make_d88(kTiny), FloppyImageKind::D88},
        {"short.88d", Bytes(687), FloppyImageKind::None},
        {"good.FDI", fdi, FloppyImageKind::Flat},
        {"by size.fdi", disk_contents(kFloppy2HC), FloppyImageKind::Flat},
        {"cut.fdi", slice(fdi, 0, fdi.size() - 1), FloppyImageKind::None},
        {"type.fdi", patched32(fdi, 4, 0x20), FloppyImageKind::None},
        {"three sides.fdi", make_fdi({2, 3, 2, 256, 0x90}), FloppyImageKind::None},
        {"odd sectors.fdi", make_fdi({2, 2, 2, 384, 0x90}), FloppyImageKind::None},
        {"no cylinders.fdi", make_fdi({0, 2, 2, 256, 0x90}), FloppyImageKind::None},
        // The sum of header and sectors is the file's size only if it wraps at 32 bits.
        {"wrap.fdi", patched32(slice(fdi, 0, kTiny.size() - 256), 8, 0xFFFFFF00), FloppyImageKind::None},
        // Its first sector would lie over the header, which the guest's first write there destroys.
        {"inside.fdi", disk_contents(kTiny, patched32(slice(fdi, 0, 32), 8, 0)), FloppyImageKind::None},
        {"long.hdm", Bytes(kFloppy2HD.size() + 1), FloppyImageKind::None},
    };
    for (const auto& [name, image, kind] : cases) {
        EXPECT_EQ(insert(name, image), kind != FloppyImageKind::None) << name;
        EXPECT_EQ(fdd_get_drive(0)->kind, kind) << name;
    }
}

// A D88 disk is protected by its header's flag, as a flat image is by its file's permission or by the
// request.
TEST_F(FloppyImage, ProtectionComesFromTheHeaderOrTheRequest) {
    for (const bool header : {false, true}) {
        for (const bool request : {false, true}) {
            D88Disk disk = d88_disk(kTiny);
            disk.protect = header;
            fdd_open_image(0, dir.put("p.d88", disk.bytes()), FloppyTypeCode::ByExtension, request);
            EXPECT_EQ(fdd_is_protected(0), header || request) << header << request;
        }
    }
    fdd_open_image(0, dir.put("p.fdi", make_fdi(kTiny)), FloppyTypeCode::ByExtension, true);
    EXPECT_TRUE(fdd_is_protected(0));
    fdd_open_image(0, dir.put("p.fdi", make_fdi(kTiny)));
    EXPECT_FALSE(fdd_is_protected(0));
}

TEST_F(FloppyImage, MediumMustSuitTheDensityAndThe144Mode) {
    const struct {
        const char* name;
        DiskShape shape;
        Density density;
        bool mode_144;
        // Of each sector, so that in the other mode the track is found but no sector.
        bool names_modes = false;
    } cases[] = {
        {"a.hdm", kFloppy2HC, Density::High, false},      {"b.hdm", kFloppy144, Density::High, true},
        {"c.fdi", kFloppy2DD, Density::Double, false},    {"d.d88", kFloppy2HC, Density::High, false},
        {"e.d88", kFloppy144, Density::High, true, true}, {"f.d88", kFloppy2DD, Density::Double, false},
    };
    for (const auto& medium : cases) {
        ASSERT_TRUE(insert(medium.name, make_image(medium.name, medium.shape)));
        const Bytes sector = slice(disk_contents(medium.shape), medium.shape.offset(79, 1, 8), 512);
        for (const Density density : {Density::Double, Density::High}) {
            for (const bool mode_144 : {false, true}) {
                fdc.density = density;
                fdc.mode_144[0] = mode_144;
                place_head(79, 1);
                const bool suits = density == medium.density && mode_144 == medium.mode_144;
                EXPECT_EQ(read({79, 1, 9, 2}), suits ? sector : Bytes{}) << medium.name;
                const DiskStatus failure = medium.names_modes && density == medium.density
                                               ? DiskStatus::NoSector
                                               : DiskStatus::NoTrack;
                EXPECT_EQ(fdd_result_status, suits ? DiskStatus::Ok : failure) << medium.name;
                fdc.read_id_counter = 0;
                EXPECT_EQ(fdd_read_next_id(), suits) << medium.name << ": an ID";
            }
        }
    }
}

// An FDI header names its medium by the BIOS device address that reads it, through either interface and
// for any unit. A 40-cylinder disk has its tracks under every second position of the head.
TEST_F(FloppyImage, FdiTypeCodeNamesTheMedium) {
    const struct {
        u8 type_code;
        Density density;
        bool mode_144;
    } cases[] = {
        {0x10, Density::Double, false}, {0x71, Density::Double, false}, {0xF2, Density::Double, false},
        {0x30, Density::High, true},    {0xB3, Density::High, true},    {0x51, Density::Double, false},
        {0xD0, Density::Double, false}, {0x92, Density::High, false},
    };
    for (const auto& [type_code, density, mode_144] : cases) {
        const DiskShape shape{3, 2, 2, 256, type_code};
        ASSERT_TRUE(insert("t.fdi", make_fdi(shape))) << std::hex << int{type_code};
        const unsigned steps = (type_code & 0x70) == 0x50 ? 2 : 1;
        fdc.density = density;
        fdc.mode_144[0] = mode_144;
        place_head(steps, 1);
        EXPECT_EQ(read({1, 1, 2, 1}), slice(disk_contents(shape), shape.offset(1, 1, 1), 256))
            << std::hex << int{type_code};
        fdc.mode_144[0] = !mode_144;
        place_head(steps, 1);
        EXPECT_EQ(read({1, 1, 2, 1}), Bytes{}) << std::hex << int{type_code} << ": in the other mode";
    }
}

// A sector number that the track does not have is a missing sector for a write as for a read, whatever the
// format, and not a track that cannot be found.
TEST_F(FloppyImage, AMissingSectorIsNoSectorForAWriteToo) {
    for (const char* name : {"a.hdm", "b.fdi", "c.d88"}) {
        ASSERT_TRUE(insert(name, make_image(name, kFloppy2HC))) << name;
        place_head(5, 0);
        for (const u8 r : {u8{0}, u8{16}}) {
            EXPECT_EQ(read({5, 0, r, 2}), Bytes{}) << name;
            EXPECT_EQ(fdd_result_status, DiskStatus::NoSector) << name << ": read of " << int{r};
            EXPECT_FALSE(write({5, 0, r, 2})) << name;
            EXPECT_EQ(fdd_result_status, DiskStatus::NoSector) << name << ": write of " << int{r};
        }
    }
}

TEST_F(FloppyImage, D88KeepsWhatIsOddAboutItsSectors) {
    const D88Track track{
        {.id = {9, 9, 1, 1}, .data = Bytes(256, 1), .fm = true},
        {.id = {9, 9, 1, 1}, .data = Bytes(256, 2)},
        {.id = {0, 0, 7, 0}, .data = Bytes(128, 3), .status = 0xB0},
        {.id = {0, 0, 8, 2}, .data = Bytes(5, 4)},
    };
    ASSERT_TRUE(insert("odd.d88", D88Disk{.tracks = {track}}.bytes()));

    EXPECT_EQ(read({9, 9, 1, 1}), Bytes{}) << "the FM sector hides its MFM twin";
    EXPECT_EQ(fdd_result_status, DiskStatus::NoSector);
    EXPECT_EQ(read({0, 0, 7, 0}), Bytes(128, 3));
    EXPECT_EQ(fdd_result_status, DiskStatus::DataError);
    EXPECT_EQ(read({0, 0, 8, 2}), patched(Bytes(512), 0, Bytes(5, 4)));

    Bytes numbers;
    for (int i = 0; i < 4 && fdd_read_next_id(); ++i) {
        numbers.push_back(fdc.id.r);
    }
    EXPECT_EQ(numbers, (Bytes{1, 7, 8, 1})) << "the MFM IDs, round and round";

    fdc.recording = kRecordingFm;
    EXPECT_EQ(read({9, 9, 1, 1}), Bytes(256, 1));
}

// The IDs of the other recording mode pass by unseen, wherever they stand on the track: after the last ID
// that the command can see comes the first again.
TEST_F(FloppyImage, ReadIdComesRoundPastTheIdsOfTheOtherRecordingMode) {
    const D88Track track{
        {.id = {0, 0, 1, 1}, .data = Bytes(256, 1)},
        {.id = {0, 0, 2, 1}, .data = Bytes(256, 2)},
        {.id = {0, 0, 3, 0}, .data = Bytes(128, 3), .fm = true},
    };
    ASSERT_TRUE(insert("mixed.d88", D88Disk{.tracks = {track}}.bytes()));
    for (const auto& [recording, expected] :
         {std::pair{kRecordingMfm, Bytes{1, 2, 1, 2, 1}}, std::pair{kRecordingFm, Bytes{3, 3, 3}}}) {
        fdc.recording = recording;
        fdc.read_id_counter = 0;
        Bytes numbers;
        for (std::size_t i = 0; i < expected.size() && fdd_read_next_id(); ++i) {
            numbers.push_back(fdc.id.r);
        }
        EXPECT_EQ(numbers, expected) << int{recording};
    }
}

// A write puts a new data mark and a new CRC behind the ID: a sector that was stored with a data error, or
// without its data mark, reads back as it was written.
TEST_F(FloppyImage, WriteGivesADamagedSectorASoundDataField) {
    D88Disk disk{.tracks = {{
                     {.id = {0, 0, 1, 1}, .data = Bytes(256, 1), .status = 0xB0},
                     {.id = {0, 0, 2, 1}, .data = Bytes(256, 2), .status = 0xF0},
                 }}};
    ASSERT_TRUE(insert("damaged.d88", disk.bytes()));
    for (const u8 r : {1, 2}) {
        std::fill_n(fdc.buffer.begin(), 256, static_cast<u8>(0x50 + r));
        ASSERT_TRUE(write({0, 0, r, 1})) << int{r};
        EXPECT_EQ(read({0, 0, r, 1}), Bytes(256, 0x50 + r)) << int{r};
        EXPECT_EQ(fdd_result_status, DiskStatus::Ok) << int{r};
        disk.tracks[0][r - 1] = {.id = {0, 0, r, 1}, .data = Bytes(256, 0x50 + r)};
    }
    EXPECT_EQ(read_file(file), disk.bytes());
}

TEST_F(FloppyImage, FormatMovesTheTracksBehindOneThatGrows) {
    // A file may have the shorter track table, and a second disk behind the first.
    for (const u32 table_entries : {164, 160}) {
        D88Disk disk = d88_disk(kTiny);
        disk.table_entries = table_entries;
        disk.tracks[0].clear();
        disk.tracks[3].clear();
        const auto with_second_disk = [](Bytes image) {
            const Bytes second = make_d88(kTiny);
            image.insert(image.end(), second.begin(), second.end());
            return image;
        };
        ASSERT_TRUE(insert("grow.d88", with_second_disk(disk.bytes())));
        fdd_open_image(1, fdd_get_drive(0)->path);

        disk.tracks.resize(8);
        for (const u8 index : {3, 0, 2, 5, 7}) {
            disk.tracks[index] = blank_track(index / 2, index % 2, 8, 3);
            place_head(index / 2, index % 2);
            ASSERT_TRUE(format(disk.tracks[index]));
            ASSERT_EQ(read_file(file), with_second_disk(disk.bytes())) << "track " << +index;
            EXPECT_EQ(read({fdc.cylinder(), fdc.head, 8, 3}), Bytes(1024, 0xE5));
        }

        fdc.unit = 1;
        place_head(2, 0);
        EXPECT_EQ(read({2, 0, 1, 1}), disk.tracks[4][0].data) << "the same file in the other drive";
        fdc.unit = 0;
    }

    // A track whose entry names the data of another is given data of its own, and the other keeps its own.
    const Bytes good = make_d88(kTiny);
    ASSERT_TRUE(insert("shared.d88", patched32(good, kD88Offsets + 4, load_le<u32>(&good[kD88Offsets]))));
    place_head(0, 1);
    ASSERT_TRUE(format(blank_track(0, 1, 8, 3)));
    place_head(0, 0);
    EXPECT_EQ(read({0, 0, 1, 1}), d88_disk(kTiny).tracks[0][0].data);
}

TEST_F(FloppyImage, FormatStoresOnlyWhatFitsATrackAndNeverShrinksTheFile) {
    D88Disk disk = d88_disk(kTiny);
    ASSERT_TRUE(insert("fit.d88", disk.bytes()));
    ASSERT_TRUE(format(blank_track(0, 0, 12, 3)));
    disk.tracks[0] = blank_track(0, 0, 10, 3);
    const Bytes full = disk.bytes();
    EXPECT_EQ(read_file(file), full);

    EXPECT_FALSE(format(blank_track(0, 0, 1, 7))) << "not even one sector fits";
    EXPECT_EQ(read_file(file), full);

    ASSERT_TRUE(format(blank_track(0, 0, 1, 3)));
    EXPECT_EQ(read_file(file), patched(full, 688 + 4, Bytes{1}));
    EXPECT_EQ(read({0, 0, 2, 3}), Bytes{}) << "what is left behind the new track is no sector";
}

// A 2HD disk formatted as 1.44 MB in a 3-mode drive: the image comes to name each sector's mode, so that the
// new track reads back in that mode, and the 2HD tracks still read as they did.
TEST_F(FloppyImage, A144FormatOfA2hdImageReadsBackInThatMode) {
    const DiskShape shape = kFloppy2HC;
    ASSERT_TRUE(insert("2hd.d88", d88_disk(shape).bytes()));
    const Bytes old_sector = slice(disk_contents(shape), shape.offset(79, 1, 0), 512);
    fdc.mode_144[0] = 1;
    place_head(0, 0);
    ASSERT_TRUE(format(blank_track(0, 0, 18, 2)));
    EXPECT_EQ(read_file(file)[27], 0x21) << "the disk's type";
    EXPECT_EQ(read({0, 0, 18, 2}), Bytes(512, 0xE5));

    fdc.mode_144[0] = 0;
    EXPECT_EQ(read({0, 0, 18, 2}), Bytes{}) << "a sector of the other mode";
    place_head(79, 1);
    EXPECT_EQ(read({79, 1, 1, 2}), old_sector);
    fdc.mode_144[0] = 1;
    EXPECT_EQ(read({79, 1, 1, 2}), Bytes{});
}

TEST_F(FloppyImage, FortyCylindersOfAFlatImageLieUnderEverySecondStepAsWell) {
    ASSERT_TRUE(insert("2d.fdi", make_fdi(kFloppy2D)));
    fdc.density = Density::Double;
    place_head(3, 1);
    EXPECT_EQ(read({1, 1, 1, 1}), Bytes{});
    EXPECT_EQ(fdd_result_status, DiskStatus::NoTrack);
    place_head(4, 1);
    EXPECT_EQ(read({2, 1, 1, 1}), slice(disk_contents(kFloppy2D), kFloppy2D.offset(2, 1, 0), 256));
    EXPECT_TRUE(fdd_read_next_id());
    EXPECT_EQ(fdc.id, (SectorId{2, 1, 1, 1}));
    place_head(80, 0);
    EXPECT_EQ(read({40, 0, 1, 1}), Bytes{}) << "beyond the last cylinder";
}

TEST_F(FloppyImage, FortyCylindersLieUnderEverySecondStep) {
    D88Disk disk = d88_disk(kFloppy2D);
    ASSERT_TRUE(insert("2d.d88", disk.bytes()));
    fdc.density = Density::Double;

    place_head(3, 1);
    EXPECT_EQ(read({1, 1, 1, 1}), Bytes{});
    EXPECT_EQ(fdd_result_status, DiskStatus::NoTrack);
    EXPECT_FALSE(format(blank_track(1, 1, 16, 1)));

    place_head(4, 1);
    EXPECT_EQ(read({2, 1, 1, 1}), disk.tracks[5][0].data);
    disk.tracks[5] = blank_track(2, 1, 16, 1);
    ASSERT_TRUE(format(disk.tracks[5]));
    EXPECT_EQ(read_file(file), disk.bytes());
}

TEST_F(FloppyImage, DamagedD88GivesErrorsAndStaysAsItIs) {
    const Bytes good = make_d88(kTiny);
    constexpr std::size_t kLastOffset = kD88Offsets + 4 * 5;
    const struct {
        const char* what;
        Bytes image;
        DiskStatus status;
    } cases[] = {
        {"cut short", slice(good, 0, good.size() - 100), DiskStatus::NoTrack},
        {"track beyond the disk", patched32(good, kLastOffset, 0xFFFFFF00), DiskStatus::NoTrack},
        {"track in the header", patched32(good, kLastOffset, 16), DiskStatus::NoTrack},
        {"no disk size", patched32(good, kD88DiskSize, 0), DiskStatus::NoTrack},
        {"endless disk", patched32(good, kD88DiskSize, 0xFFFFFFFF), DiskStatus::NoTrack},
    };
    for (const auto& [what, image, status] : cases) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(insert("bad.d88", image));
        place_head(2, 1);
        EXPECT_EQ(read({2, 1, 2, 1}), Bytes{});
        EXPECT_EQ(fdd_result_status, status);
        EXPECT_FALSE(write({2, 1, 2, 1}));
        EXPECT_FALSE(format(blank_track(2, 1, 8, 3)));
        EXPECT_EQ(read_file(file), image);
    }

    // The disk ends a byte before the data of its last sector: that sector is not found.
    ASSERT_TRUE(insert("short.d88", patched32(good, kD88DiskSize, static_cast<u32>(good.size() - 1))));
    place_head(2, 1);
    EXPECT_EQ(read({2, 1, 2, 1}), Bytes{});
    EXPECT_EQ(fdd_result_status, DiskStatus::NoSector);
    EXPECT_EQ(read({2, 1, 1, 1}).size(), 256U) << "the sector before it is whole";
}

TEST_F(FloppyImage, SectorWalkEndsWithTheLoadedTrack) {
    const Bytes good = make_d88(kTiny);
    // The last track's second sector is cut in its data, or lies outside the disk altogether.
    for (const u32 cut : {100, 16 + 256}) {
        ASSERT_TRUE(insert("walk.d88", patched32(good, kD88DiskSize, good.size() - cut)));
        place_head(2, 0);
        ASSERT_NE(read({2, 0, 2, 1}), Bytes{});
        place_head(2, 1);
        EXPECT_NE(read({2, 1, 1, 1}), Bytes{});
        EXPECT_EQ(read({2, 0, 2, 1}), Bytes{}) << "a sector that the track before left in the cache";
        EXPECT_FALSE(write({2, 1, 2, 1}));
    }
}

// A high-density track holds some fifty sectors of 128 bytes, and every one of them is found again.
TEST_F(FloppyImage, FormatOfManyShortSectorsReadsBackWhole) {
    ASSERT_TRUE(insert("short.d88", make_d88(kTiny)));
    const D88Track track = blank_track(0, 0, 52, 0);
    ASSERT_TRUE(format(track));
    EXPECT_EQ(read({0, 0, 52, 0}), Bytes(128, 0xE5));
    Bytes numbers;
    for (int i = 0; i < 53 && fdd_read_next_id(); ++i) {
        numbers.push_back(fdc.id.r);
    }
    ASSERT_EQ(numbers.size(), 53U);
    EXPECT_EQ(numbers.back(), 1) << "after the last comes the first";
    EXPECT_EQ(numbers[51], 52);
}

TEST_F(FloppyImage, FormatOnAFullHostDiskChangesNothing) {
    const Bytes image = make_d88(kTiny);
    ASSERT_TRUE(insert("full.d88", image));
    {
        const FileSizeLimit limit(image.size() + 2000);
        EXPECT_FALSE(format(blank_track(0, 0, 8, 3)));
    }
    EXPECT_EQ(read_file(file), image);
}

// A sector count of 0 in every header tells nothing about the track: all of its sectors are there, up to
// the end of its data.
TEST_F(FloppyImage, D88SectorCountOfZeroHidesNoSector) {
    const D88Disk disk = d88_disk(kTiny);
    Bytes image = disk.bytes();
    for (u32 sector = 0, at = load_le<u32>(&image[kD88Offsets]); sector < 2; ++sector, at += 16 + 256) {
        store_le<u16>(&image[at + 4], 0);
    }
    ASSERT_TRUE(insert("zero.d88", image));
    place_head(0, 0);
    EXPECT_EQ(read({0, 0, 2, 1}), disk.tracks[0][1].data);
    Bytes numbers;
    for (int i = 0; i < 3 && fdd_read_next_id(); ++i) {
        numbers.push_back(fdc.id.r);
    }
    EXPECT_EQ(numbers, (Bytes{1, 2, 1})) << "and after the last comes the first";
}

}  // namespace
}  // namespace mge::test
