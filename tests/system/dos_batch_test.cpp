// A user's batch files and utilities drive a real DOS's file system hard, on each kind of drive, with a
// resident counter on the timer all along: loops that make many small files, redirection and pipes (whose
// temporary files DOS makes and removes), files joined, copied into a subdirectory that grows over several
// clusters and back, renamed and deleted by wildcards; then a disk whose free space lies in holes left by
// deleted files is filled to its last cluster, and its root directory to its last entry. The program that
// fills and checks is tests/guest/dos_fill.asm; the test walks every directory and chain of the images and
// compares them with what it works out.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "storage/disk_binding.h"
#include "support/disk_images.h"
#include "support/dos_console.h"
#include "support/fat12.h"
#include "support/rig.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

using Files = std::map<std::string, Bytes>;

std::string upper(const Bytes& bytes) {
    std::string out(bytes.begin(), bytes.end());
    for (char& c : out) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

// The batch work, in W on the drive that %1 names. MAKE.BAT makes ten files of a loop for each of WORK's.
constexpr std::string_view kWorkBatch =
    "@ECHO OFF\r\n"
    "VERIFY ON\r\n"
    "MD %1\\W\r\n"
    "FOR %%N IN (0 1 2 3 4 5 6 7) DO CALL A:\\MAKE.BAT %1 %%N\r\n"
    "ECHO appended>>%1\\W\\F00.TXT\r\n"
    "COPY /B %1\\W\\F00.TXT+%1\\W\\F11.TXT+%1\\W\\F22.TXT %1\\W\\JOINED.TXT >NUL\r\n"
    "MD %1\\W\\SUB\r\n"
    "COPY %1\\W\\F*.TXT %1\\W\\SUB >NUL\r\n"
    "TYPE %1\\W\\JOINED.TXT | A:\\DOSFILL U >%1\\W\\PIPED.TXT\r\n"
    "A:\\DOSFILL U <%1\\W\\F33.TXT >%1\\W\\UPPER.TXT\r\n"
    "REN %1\\W\\F*.TXT *.OLD\r\n"
    "DEL %1\\W\\F?3.OLD\r\n"
    "IF EXIST %1\\W\\SUB\\F55.TXT GOTO HAVE\r\n"
    "ECHO no F55>%1\\W\\RESULT.TXT\r\n"
    "GOTO END\r\n"
    ":HAVE\r\n"
    "ECHO have F55>%1\\W\\RESULT.TXT\r\n"
    ":END\r\n"
    "IF NOT EXIST %1\\W\\F13.OLD ECHO F13 gone>>%1\\W\\RESULT.TXT\r\n"
    "COPY %1\\W\\SUB\\F1*.TXT %1\\W >NUL\r\n"
    "DEL %1\\W\\SUB\\F2?.TXT\r\n"
    "ECHO BATCH DONE\r\n";
// What cannot be typed at the prompt: DEL A*.DAT on the drive that %1 names.
constexpr std::string_view kHolesBatch = "@DEL %1\\A*.DAT\r\n";
constexpr std::string_view kMakeBatch =
    "@ECHO OFF\r\n"
    "FOR %%M IN (0 1 2 3 4 5 6 7 8 9) DO ECHO file %2%%M of the batch>%1\\W\\F%2%%M.TXT\r\n";

// What the batch work leaves in W.
Files work_files() {
    Files made;
    for (int i = 0; i < 80; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%02d", i);
        made[name] = text_bytes("file " + std::string(name + 1) + " of the batch\r\n");
    }
    made["F00"] = text_bytes("file 00 of the batch\r\nappended\r\n");
    Bytes joined = made["F00"];
    joined.insert(joined.end(), made["F11"].begin(), made["F11"].end());
    joined.insert(joined.end(), made["F22"].begin(), made["F22"].end());

    Files files{{"W", {}},
                {"W\\SUB", {}},
                {"W\\JOINED.TXT", joined},
                {"W\\PIPED.TXT", text_bytes(upper(joined))},
                {"W\\UPPER.TXT", text_bytes(upper(made["F33"]))},
                {"W\\RESULT.TXT", text_bytes("have F55\r\nF13 gone\r\n")}};
    for (const auto& [name, contents] : made) {
        const char tens = name[1];
        const char units = name[2];
        if (units != '3') {
            files["W\\" + name + ".OLD"] = contents;
        }
        if (tens != '2') {
            files["W\\SUB\\" + name + ".TXT"] = contents;
        }
        if (tens == '1') {
            files["W\\" + name + ".TXT"] = contents;
        }
    }
    return files;
}

// A drive that the work is done on.
struct Drive {
    const char* id;  // of the test case
    const char* name;
    const char* letter;
    const char* file;  // in the rig's folder: its extension chooses the kind of image
    DiskShape shape;
    std::size_t header_size;
    bool hard_disk;
    Fat12Format format;  // of a floppy in B:

    // Where the volume begins in the disk's sectors.
    [[nodiscard]] std::size_t volume_offset() const { return hard_disk ? fat12_partition_offset(shape) : 0; }
};

const Drive kDrives[] = {
    {"OwnFloppy", "the DOS's own floppy", "A:", "freedos98.hdm", kFloppy2HD, 0, false, {}},
    {"Floppy2ddFdi", "a 2DD floppy in B:", "B:", "b.fdi", kFloppy2DD, kFdiHeaderSize, false,
     floppy_format(kFloppy2DD, 2, 112, 0xF9, 3)},
    {"Floppy2hd", "a 2HD floppy in B:", "B:", "b.hdm", kFloppy2HD, 0, false,
     floppy_format(kFloppy2HD, 1, 192, 0xFE, 2)},
    {"Floppy2hc", "a 2HC floppy in B:", "B:", "b.hdm", kFloppy2HC, 0, false,
     floppy_format(kFloppy2HC, 1, 224, 0xF9, 7)},
    {"Floppy2hdD88", "a 2HD D88 floppy in B:", "B:", "b.d88", kFloppy2HD, 0, false,
     floppy_format(kFloppy2HD, 1, 192, 0xFE, 2)},
    {"Floppy2ddD88", "a 2DD D88 floppy in B:", "B:", "b.d88", kFloppy2DD, 0, false,
     floppy_format(kFloppy2DD, 2, 112, 0xF9, 3)},
    {"SasiThd",
     "a SASI disk of 256-byte sectors",
     "C:",
     "disk.thd",
     kDosHardDisks[0].shape,
     kThdHeaderSize,
     true,
     {}},
    {"HardDiskNhd",
     "a disk of 512-byte sectors",
     "C:",
     "disk.nhd",
     kDosHardDisks[1].shape,
     kNhdHeaderSize,
     true,
     {}},
};

class DosBatch : public DosTest, public testing::WithParamInterface<Drive> {
protected:
    void SetUp() override {
        DosTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        system_ = dos_floppy_with(
            {{"dos_fill", "DOSFILL"}, {"dos_tsr_count", "TSRCOUNT"}, {"dos_tsr_ask", "ASKTSR"}});
        ASSERT_TRUE(fat12_add_root_file(system_, "WORK.BAT", text_bytes(kWorkBatch)));
        ASSERT_TRUE(fat12_add_root_file(system_, "MAKE.BAT", text_bytes(kMakeBatch)));
        ASSERT_TRUE(fat12_add_root_file(system_, "HOLES.BAT", text_bytes(kHolesBatch)));
    }

    // A fresh machine, with the drive's volume as `fill` makes it from an empty one (or the DOS's own), and
    // the counter resident. The machine is one, so the rig before must have gone before the next begins.
    void boot(const Drive& drive, const std::function<void(Bytes&)>& fill = {}) {
        rig_.reset();
        rig_ = std::make_unique<Rig>();
        drive_ = &drive;
        Bytes system = system_;
        std::string path;
        if (drive.letter[0] == 'A') {
            if (fill) {
                fill(system);
            }
        } else {
            Bytes sectors =
                drive.hard_disk ? fat12_partitioned_disk(drive.shape) : fat12_empty_volume(drive.format);
            if (fill) {
                Bytes volume = slice(sectors, drive.volume_offset(), sectors.size() - drive.volume_offset());
                fill(volume);
                std::ranges::copy(volume,
                                  sectors.begin() + static_cast<std::ptrdiff_t>(drive.volume_offset()));
            }
            path = rig_->dir.put(drive.file, make_image(drive.file, drive.shape, sectors));
            if (drive.hard_disk) {
                diskbind_set_hdd_file(0, path);
            }
        }
        ASSERT_TRUE(boot_dos(*rig_, system)) << screen_text();
        if (drive.letter[0] == 'B') {
            diskbind_insert_fdd(1, path);
        }
        before_ = volume_now();
        EXPECT_THAT(run("TSRCOUNT"), HasSubstr("RESIDENT")) << screen_text();
        installed_ = rig_->seconds();
    }

    // The drive's volume as its image holds it now.
    [[nodiscard]] Bytes volume_now() const {
        const Bytes image = read_file(rig_->dir / drive_->file);
        if (std::string_view(drive_->file).ends_with(".d88")) {
            return d88_contents(image, drive_->shape);
        }
        const std::size_t at = drive_->header_size + drive_->volume_offset();
        return slice(image, at, image.size() - at);
    }

    std::string run(std::string_view command, double seconds = 20) {
        return run_command(*rig_, command, seconds);
    }

    // The counter saw the timer at its rate all along, and every key typed since it was put in.
    void expect_counter_kept_up() {
        type_line(*rig_, "ASKTSR");
        ASSERT_TRUE(rig_->run_until(at_prompt, 10)) << screen_text();
        const std::string answer = answer_to("ASKTSR");
        EXPECT_NEAR(number_after(answer, "TICKS="), 100 * (rig_->seconds() - installed_), 30)
            << screen_text();
    }

    std::unique_ptr<Rig> rig_;
    Bytes system_;
    const Drive* drive_ = nullptr;
    Bytes before_;
    double installed_ = 0;
};

TEST_P(DosBatch, BatchFilesWorkTheFileSystem) {
    const Drive& drive = GetParam();
    boot(drive);
    EXPECT_THAT(run(std::string("WORK ") + drive.letter, 60), HasSubstr("BATCH DONE")) << screen_text();
    expect_counter_kept_up();

    const auto before = fat12_all_files(before_);
    const auto after = fat12_all_files(volume_now());
    ASSERT_TRUE(before.has_value());
    ASSERT_TRUE(after.has_value()) << "the volume does not hold together";
    Files expected = *before;
    for (auto& [name, contents] : work_files()) {
        expected[name] = contents;
    }
    for (const auto& [name, contents] : expected) {
        const auto found = after->find(name);
        if (found == after->end()) {
            ADD_FAILURE() << name << " is missing";
        } else if (found->second != contents) {
            ADD_FAILURE() << name << " holds \"" << std::string(found->second.begin(), found->second.end())
                          << "\"";
        }
    }
    for (const auto& [name, contents] : *after) {
        EXPECT_TRUE(expected.contains(name)) << name << " is left over";
    }
}

// What DOSFILL F writes: byte i is i MOD 251.
Bytes fill_pattern(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<u8>(i % 251);
    }
    return bytes;
}

std::string hex32(std::size_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%08zX", value);
    return text;
}

// Pairs of small files, A00 and B00, A01 and B01, ... one after the other on the disk, with a large one
// behind them that leaves only a little free; DEL A*.DAT then leaves the free space in holes between the
// B files and at the end of the disk. DOSFILL F fills the disk to its last cluster, and DOS then refuses
// more; DOSFILL R fills the root directory to its last entry, and DOS then refuses another. DOSFILL V reads
// the large file back.
TEST_P(DosBatch, AFragmentedDiskFilledToItsLastClusterAndEntry) {
    constexpr int kPairs = 12;
    constexpr std::size_t kSmall = 1500;
    constexpr std::size_t kLeftFree = 40 * 1024;
    const Drive& drive = GetParam();
    Files kept;
    boot(drive, [&](Bytes& volume) {
        for (int i = 0; i < kPairs; ++i) {
            for (const char letter : {'A', 'B'}) {
                char name[24];
                std::snprintf(name, sizeof name, "%c%02d.DAT", letter, i);
                Bytes contents = fill_pattern(kSmall + 37 * i);
                contents[0] = static_cast<u8>(letter);
                ASSERT_TRUE(fat12_add_root_file(volume, name, contents));
                if (letter == 'B') {
                    kept[name] = contents;
                }
            }
        }
        Bytes big(fat12_free_bytes(volume) - kLeftFree);
        for (std::size_t i = 0; i < big.size(); ++i) {
            big[i] = static_cast<u8>(i * 13 ^ i >> 10);
        }
        ASSERT_TRUE(fat12_add_root_file(volume, "BIG.DAT", big));
        kept["BIG.DAT"] = big;
    });
    const std::string at = drive.letter + std::string("\\");
    run(std::string("HOLES ") + drive.letter);
    const Bytes fragmented = volume_now();
    const std::size_t free = fat12_free_bytes(fragmented);
    ASSERT_GT(free, kLeftFree);

    EXPECT_THAT(run("DOSFILL F " + at + "FILL.DAT", 60), HasSubstr("WROTE " + hex32(free) + " THEN 0\n"))
        << screen_text();
    EXPECT_THAT(run("DOSFILL V " + at + "FILL.DAT", 60), HasSubstr("VERIFY " + hex32(free) + "\n"))
        << screen_text();
    const Bytes full = volume_now();
    EXPECT_EQ(fat12_free_bytes(full), 0U);
    run("COPY A:\\CONFIG.SYS " + at);

    const std::size_t entries = fat12_free_root_entries(full);
    EXPECT_THAT(run("DOSFILL R " + at, 60), HasSubstr("MADE " + std::to_string(entries) + " ERR "))
        << screen_text();
    expect_counter_kept_up();

    const Bytes after = volume_now();
    EXPECT_EQ(fat12_free_root_entries(after), 0U);
    const auto files = fat12_all_files(after);
    ASSERT_TRUE(files.has_value()) << "the volume does not hold together";
    Files expected = *fat12_all_files(fragmented);
    expected["FILL.DAT"] = fill_pattern(free);
    for (std::size_t i = 0; i < entries; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "F%03zu.TMP", i);
        expected[name] = {};
    }
    EXPECT_EQ(files->size(), expected.size());
    for (const auto& [name, contents] : expected) {
        EXPECT_EQ(files->contains(name) ? files->at(name) : Bytes{1}, contents) << name;
    }
    for (const auto& [name, contents] : kept) {
        EXPECT_EQ(expected.at(name), contents) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(EachDrive, DosBatch, testing::ValuesIn(kDrives),
                         [](const testing::TestParamInfo<Drive>& info) {
                             return std::string(info.param.id);
                         });

}  // namespace
}  // namespace mge::test
