// The floppy heads under a real DOS, as disk utilities time and hear them: the disk BIOS's seeks,
// recalibrations and reads on tracks near and far, timed with the interval timer, with the seek noise and
// without, and heard; a 2DD disk in the second drive read through either interface; the controller's own
// SEEK and RECALIBRATE; and the 640 KB interface, switched to through port BEh and back. The programs are
// tests/guest/dos_seek_time.asm and dos_seek_noise.asm.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/settings/config.h"
#include "storage/disk_binding.h"
#include "support/audio.h"
#include "support/disk_images.h"
#include "support/dos_console.h"
#include "support/fat12.h"
#include "support/rig.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

class DosSeek : public DosTest {};

// With the noise, a drive whose head moved is busy for a revolution (166 ms) over each 8 KB that the call
// moved, and for one more when the head went 32 cylinders or further. Without it, for as many processor
// clocks as bytes times the clock multiple: well under a millisecond here.
int busy_ms(bool noise, int distance, int bytes) {
    if (!noise || distance == 0) {
        return 0;
    }
    return bytes * 166 / 8192 + (distance >= 32 ? 166 : 0);
}

TEST_F(DosSeek, HeadMovementsTimedThroughTheBiosAndTheController) {
    // The status, how far the call moved the head and how many bytes it moved, and for B: the cylinder whose
    // first sector it read. B: holds a 2DD disk: the 1 MB interface reads it in double density but finds no
    // track in high density, and each interface refuses the calls of the other.
    struct Call {
        const char* name;
        const char* status;
        int distance;
        int bytes;
        int cylinder = -1;
    };
    const Call calls[] = {
        {"SEEK1", "00", 1, 0},          {"READ1", "00", 0, 1024},
        {"READ31", "00", 30, 1024},     {"READ76", "00", 45, 2048},
        {"TRACK76", "00", 0, 8192},     {"SEEK44", "00", 32, 0},
        {"READ13", "00", 31, 4096},     {"RECAL", "00", 13, 0},
        {"READ0", "00", 0, 1024},       {"DDREAD79", "00", 74, 1024, 79},
        {"HDREAD79", "E0", 0, 0},       {"WRONG640K", "40", 0, 0},
        {"KREAD40", "00", 39, 512, 40}, {"KREAD79", "00", 39, 512, 79},
        {"KWRONG1M", "40", 0, 0},       {"BACK", "00", 79, 512, 0},
    };
    for (const bool noise : {true, false}) {
        SCOPED_TRACE(noise ? "with the seek noise" : "without it");
        Rig rig;
        machine_config.seek_sound = noise;
        ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_seek_time", "SEEKTIME"}}))) << screen_text();
        const Bytes disk_b = disk_contents(kFloppy2DD);
        diskbind_insert_fdd(1, rig.dir.put("b.d88", make_d88(kFloppy2DD, disk_b)));
        rig.run_frames(2);
        run_command(rig, "SEEKTIME", 20);
        // More lines than the screen holds: the first ones have gone by.
        const std::string answer = screen_text();
        ASSERT_THAT(answer, HasSubstr("DONE")) << answer;
        for (const Call& call : calls) {
            SCOPED_TRACE(call.name);
            const std::string label = std::string(call.name) + " " + call.status + " ";
            ASSERT_THAT(answer, HasSubstr(label)) << answer;
            EXPECT_NEAR(number_after(answer, label),
                        busy_ms(noise, call.distance, call.status[0] == '0' ? call.bytes : 0), 2)
                << answer;
            if (call.cylinder >= 0) {
                const u64 offset = kFloppy2DD.offset(call.cylinder, 0, 0);
                char word[8];
                std::snprintf(word, sizeof word, "%02X%02X\n", disk_b[offset], disk_b[offset + 1]);
                EXPECT_THAT(answer,
                            HasSubstr(label + std::to_string(number_after(answer, label)) + " " + word))
                    << answer;
            }
        }
        // The controller interrupts as soon as it has taken a seek, whatever the step rate.
        EXPECT_THAT(answer, HasSubstr("CSEEK70 20 46 ")) << answer;
        EXPECT_LE(number_after(answer, "CSEEK70 20 46 "), 1) << answer;
        EXPECT_THAT(answer, HasSubstr("CRECAL 20 00 ")) << answer;
        // Switched to the 640 KB interface, the 1 MB one reads as an open bus, and a seek there ends with
        // request 10.
        EXPECT_THAT(answer, HasSubstr("640K FF 80 08 KSEEK20 21 14 ")) << answer;
        // A read there comes by DMA channel 3 and stops at the terminal count, naming the next sector.
        const u64 sector = kFloppy2DD.offset(20, 0, 0);
        char kdma[40];
        std::snprintf(kdma, sizeof kdma, "KDMA 01 00 00 14 00 02 02 %02X%02X\n", disk_b[sector],
                      disk_b[sector + 1]);
        EXPECT_THAT(answer, HasSubstr(kdma)) << answer;
        EXPECT_THAT(answer, HasSubstr("1M 0B\n")) << answer;
        // DOS has its drive back.
        EXPECT_THAT(run_command(rig, "DIR A:"), HasSubstr("SEEKTIME COM")) << screen_text();
    }
}

// Where the recording is loud, in 5 ms steps, gaps shorter than 20 ms bridged: from when, for how long.
struct Burst {
    double start;
    double length;
};
std::vector<Burst> bursts(const Signal& signal) {
    constexpr double kStep = 0.005;
    constexpr double kBridge = 0.02;
    std::vector<Burst> found;
    for (double t = 0; t + kStep <= signal.seconds(); t += kStep) {
        if (signal.part(t, t + kStep).peak() < 200) {
            continue;
        }
        if (!found.empty() && t - (found.back().start + found.back().length) < kBridge) {
            found.back().length = t + kStep - found.back().start;
        } else {
            found.push_back({t, kStep});
        }
    }
    return found;
}

// A seek of one cylinder clicks once, one of 40 rattles for 15 ms a cylinder of the host's time, and a seek
// to where the head is, or reads there, make no sound; without the noise nothing is heard at all. The
// program leaves 400 ms between its calls.
TEST_F(DosSeek, OneClickForAStepARattleForAFarSeekAndQuietWhereNothingMoves) {
    for (const bool noise : {true, false}) {
        SCOPED_TRACE(noise ? "with the seek noise" : "without it");
        Rig rig;
        machine_config.seek_sound = noise;
        ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_seek_noise", "SEEKNOIS"}}))) << screen_text();
        Listener listener(rig);
        ASSERT_THAT(listener.run("SEEKNOIS", 20), HasSubstr("DONE")) << screen_text();
        const Signal heard = listener.heard().left;
        const std::vector<Burst> found = bursts(heard);
        if (!noise) {
            EXPECT_EQ(heard.peak(), 0);
            continue;
        }
        // Before them DOS loads the program and the program puts the head on cylinder 10.
        ASSERT_GE(found.size(), 3U);
        const Burst& before = found[found.size() - 3];
        const Burst& step = found[found.size() - 2];
        const Burst& rattle = found.back();
        EXPECT_GE(step.start - (before.start + before.length), 0.75) << "the seek to cylinder 10 sounded";
        EXPECT_LE(step.length, 0.1);
        EXPECT_NEAR(rattle.start - step.start, 0.4, 0.03);
        EXPECT_NEAR(rattle.length, 0.6, 0.03);
        EXPECT_GE(heard.seconds() - (rattle.start + rattle.length), 0.55) << "the reads sounded";
    }
}

// B: changed under DOS from a 2HD disk to a 2DD one and back: DOS finds each disk in its density, lists
// and reads it.
TEST_F(DosSeek, SecondDriveChangedBetweenDensities) {
    struct Disk {
        const char* name;
        DiskShape shape;
        Fat12Format format;
        const char* file;
    };
    const Disk disks[] = {
        {"hd.hdm", kFloppy2HD, floppy_format(kFloppy2HD, 1, 192, 0xFE, 2), "HIGH.TXT"},
        {"dd.d88", kFloppy2DD, floppy_format(kFloppy2DD, 2, 112, 0xF9, 3), "DOUBLE.TXT"},
        {"hd2.hdm", kFloppy2HD, floppy_format(kFloppy2HD, 1, 192, 0xFE, 2), "AGAIN.TXT"},
    };
    Rig rig;
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({}))) << screen_text();
    for (const Disk& disk : disks) {
        SCOPED_TRACE(disk.name);
        Bytes volume = fat12_empty_volume(disk.format);
        const std::string text = std::string("in ") + disk.name + "\r\n";
        ASSERT_TRUE(fat12_add_root_file(volume, disk.file, Bytes(text.begin(), text.end())));
        diskbind_change_fdd(1, "");
        rig.run_seconds(0.5);
        diskbind_change_fdd(1, rig.dir.put(disk.name, make_image(disk.name, disk.shape, volume)));
        rig.run_frames(2);
        std::string base(disk.file);
        base = base.substr(0, base.find('.'));
        EXPECT_THAT(run_command(rig, "DIR B:"), HasSubstr(base)) << screen_text();
        EXPECT_THAT(run_command(rig, std::string("TYPE B:") + disk.file),
                    HasSubstr(std::string("in ") + disk.name))
            << screen_text();
    }
}

}  // namespace
}  // namespace mge::test
