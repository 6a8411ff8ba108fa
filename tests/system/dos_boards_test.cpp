// Finding the sound boards under a real DOS as their drivers do: a program probes every port base of the OPN
// family, the 86's identity and extension, the 118's codec, the MPU-98II, the -14 and the AMD-98, finds each
// chip's interrupt by arming its timer, and plays a note on the chip that it found. And the 118's two sources
// of its one interrupt, as a driver that serves both sees them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "core/settings/config.h"
#include "support/audio.h"
#include "support/dos_console.h"
#include "support/opna_notes.h"
#include "support/patches.h"
#include "support/rig.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

class DosBoards : public DosTest {};

struct BoardSetting {
    u8 board;
    u8 jumpers;  // the 26K's, the 86's or the Speak and Spark boards', as the board has them
    u8 mpu_jumpers = 0x82;
    bool synthesizer = false;  // the MPU-98II is there only with a synthesizer behind it
};

void set_up(Rig& rig, const BoardSetting& setting) {
    machine_config.sound_board = setting.board;
    machine_config.board26_jumpers = setting.jumpers;
    machine_config.board86_jumpers = setting.jumpers;
    machine_config.speak_jumpers = setting.jumpers;
    machine_config.mpu_jumpers = setting.mpu_jumpers;
    machine_config.seek_sound = false;
    if (setting.synthesizer) {
        put_sine_bank(rig.dir);
    }
}

std::string describe(const BoardSetting& setting) {
    char text[64];
    std::snprintf(text, sizeof text, "board %02X jumpers %02X MPU %02X%s", setting.board, setting.jumpers,
                  setting.mpu_jumpers, setting.synthesizer ? " with a synthesizer" : "");
    return text;
}

// A base where nothing answers: the bus reads FFh, so the busy flag never falls and the timer's flag seems to
// stand already; the SSG's port A gives bits 6-7 set.
std::string nothing_at(const char* base) {
    return std::string(base) + " S=FF P=FF I=FF J=C0 B=255 X=FF T=2 Q=0";
}

// The chip's answers, in the program's order. An OPN keeps the last byte written to it for register FFh; an
// OPNA answers 1. The BIOS starts both timers of the chip at 188h with their flags enabled, so its flags
// stand when DOS is up, while a chip elsewhere has them clear.
std::string chip_at(const char* base, const char* status, const char* id, const char* jumpers,
                    const char* extended, int irq) {
    return std::string(base) + " S=" + status + " P=5A I=" + id + " J=" + jumpers + " B=0 X=" + extended +
           " T=1 Q=" + std::to_string(irq);
}

std::string lines(std::initializer_list<std::string> each) {
    std::string text;
    for (const std::string& line : each) {
        text += line + "\n";
    }
    return text;
}

const std::string kNoCodec = "CODEC V=FF I12=FF RX=FF";
const std::string kNoMpu = "MPU NONE";
const std::string kNo14 = "B14 FF FF";
const std::string kNoAmd = "AMD FF";
const std::string kNo86 = "ID=FF ON=FF EXT FF FF FF FF";

// What each board answers to each probe, as its jumpers set it: the port base (bit 4 of the 26K's and the
// Speak board's jumpers, bit 0 of the 86's) and the interrupt (bits 7-6 of the former, bits 2-3 of the
// 86's), and the request that comes, on the level that the SSG's port A tells.
TEST_F(DosBoards, EachBoardAnswersItsDriversProbesAsItsJumpersSetIt) {
    const std::string opn_tail = lines({kNo86, kNoCodec, kNoMpu, kNo14, kNoAmd});
    const struct {
        BoardSetting setting;
        std::string answer;
    } cases[] = {
        // The beeper alone.
        {{0x00, 0xD1},
         lines({nothing_at("088"), nothing_at("188"), nothing_at("288"), nothing_at("388"), kNo86, kNoCodec,
                kNoMpu, kNo14, kNoAmd})},
        // The 26K at 188h on interrupt 12, at 088h on 3, 13 and 10.
        {{0x02, 0xD1},
         lines({nothing_at("088"), chip_at("188", "03", "FF", "C0", "FF", 12), nothing_at("288"),
                nothing_at("388")}) +
             opn_tail + "PLAY 188 FM1"},
        {{0x02, 0x00},
         lines({chip_at("088", "00", "FF", "00", "FF", 3), nothing_at("188"), nothing_at("288"),
                nothing_at("388")}) +
             opn_tail + "PLAY 088 FM1"},
        {{0x02, 0x40},
         lines({chip_at("088", "00", "FF", "40", "FF", 13), nothing_at("188"), nothing_at("288"),
                nothing_at("388")}) +
             opn_tail},
        {{0x02, 0x80},
         lines({chip_at("088", "00", "FF", "80", "FF", 10), nothing_at("188"), nothing_at("288"),
                nothing_at("388")}) +
             opn_tail},
        // The 86 at 188h on 12, at 288h on 10, at 188h on 13, at 288h on 3; its extended pair dead until
        // A460h turns the extension on, and then showing the chip ready (BRDY).
        {{0x04, 0x7F},
         lines({nothing_at("088"), chip_at("188", "03", "01", "C0", "FF", 12), nothing_at("288"),
                nothing_at("388"), "ID=40 ON=41 EXT FF 08 FF FF", kNoCodec, kNoMpu, kNo14, kNoAmd,
                "PLAY 188 FM4"})},
        {{0x04, 0x76},
         lines({nothing_at("088"), nothing_at("188"), chip_at("288", "00", "01", "80", "FF", 10),
                nothing_at("388"), "ID=40 ON=41 EXT FF FF 08 FF", kNoCodec, kNoMpu, kNo14, kNoAmd,
                "PLAY 288 FM4"})},
        {{0x04, 0x7B},
         lines({nothing_at("088"), chip_at("188", "03", "01", "40", "FF", 13), nothing_at("288"),
                nothing_at("388"), "ID=40 ON=41 EXT FF 08 FF FF"})},
        {{0x04, 0x72},
         lines({nothing_at("088"), nothing_at("188"), chip_at("288", "00", "01", "00", "FF", 3),
                nothing_at("388"), "ID=40 ON=41 EXT FF FF 08 FF"})},
        // With its ADPCM memory.
        {{0x14, 0x3E},
         lines({nothing_at("088"), nothing_at("188"), chip_at("288", "00", "01", "C0", "FF", 12),
                nothing_at("388"), "ID=40 ON=41 EXT FF FF 08 FF"})},
        // The pair: the 26K's OPN at 088h and the 86's OPNA at 188h share the timers and interrupt 12.
        {{0x06, 0x00},
         lines({chip_at("088", "03", "FF", "C0", "FF", 12), chip_at("188", "00", "01", "C0", "FF", 12),
                nothing_at("288"), nothing_at("388"), "ID=40 ON=41 EXT FF 08 FF FF", kNoCodec, kNoMpu, kNo14,
                kNoAmd, "PLAY 088 FM1"})},
        // The 118: its OPNA at 188h on 12, its own identity at A460h, its codec.
        {{0x08, 0x00},
         lines({nothing_at("088"), chip_at("188", "03", "01", "C0", "FF", 12), nothing_at("288"),
                nothing_at("388"), "ID=80 ON=81 EXT FF 00 FF FF", "CODEC V=04 I12=8A RX=80", kNoMpu, kNo14,
                kNoAmd, "PLAY 188 FM4"})},
        // The Speak board at 088h on 3, whose extended pair always answers; its extended data port is the
        // -14's 8Eh.
        {{0x20, 0x00},
         lines({chip_at("088", "08", "01", "00", "08", 3), nothing_at("188"), nothing_at("288"),
                nothing_at("388"), "ID=FF ON=FF EXT 08 FF FF FF", kNoCodec, kNoMpu, "B14 30 FF", kNoAmd,
                "PLAY 088 FM4"})},
        // The Spark board at 188h on 12.
        {{0x40, 0xD1},
         lines({nothing_at("088"), chip_at("188", "0B", "01", "C0", "0B", 12), nothing_at("288"),
                nothing_at("388"), "ID=FF ON=FF EXT FF 08 FF FF", kNoCodec, kNoMpu, "B14 FF 30", kNoAmd,
                "PLAY 188 FM4"})},
        // The AMD-98 alone: none of the OPN's ports.
        {{0x80, 0x00},
         lines({nothing_at("088"), nothing_at("188"), nothing_at("288"), nothing_at("388"), kNo86, kNoCodec,
                kNoMpu, kNo14, "AMD 5A"})},
        // The MPU-98II at each of its jumpers' bases and interrupts.
        {{0x04, 0x7F, 0x82, true}, lines({"ID=40 ON=41 EXT FF 08 FF FF", kNoCodec, "MPU E0D0 ANS=FE Q=6"})},
        {{0x04, 0x7F, 0x00, true}, lines({kNoCodec, "MPU C0D0 ANS=FE Q=3"})},
        {{0x04, 0x7F, 0x31, true}, lines({kNoCodec, "MPU CCD0 ANS=FE Q=5"})},
        {{0x04, 0x7F, 0xF3, true}, lines({kNoCodec, "MPU FCD0 ANS=FE Q=12"})},
    };
    for (const auto& [setting, answer] : cases) {
        SCOPED_TRACE(describe(setting));
        Rig rig;
        set_up(rig, setting);
        ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_probe", "PROBE"}}))) << screen_text();
        EXPECT_THAT(run_command(rig, "PROBE"), HasSubstr(answer));
    }
}

// The -14's latches at 088h-08Ch and its channel mask at 188h and 18Ah answer an OPN driver's probes as
// latches do: what was written comes back, and at 188h a written timer control seems to be the timer's flag.
TEST_F(DosBoards, TheBoard14LooksToAnOpnProbeLikeItsLatches) {
    Rig rig;
    set_up(rig, {0x01, 0x00});
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_probe", "PROBE"}}))) << screen_text();
    EXPECT_THAT(
        run_command(rig, "PROBE"),
        HasSubstr(lines({"088 S=00 P=5A I=00 J=00 B=0 X=00 T=2 Q=0",
                         "188 S=00 P=00 I=FF J=00 B=0 X=00 T=1 Q=0", nothing_at("288"), nothing_at("388"),
                         "ID=FF ON=FF EXT 00 00 FF FF", kNoCodec, kNoMpu, "B14 08 80", kNoAmd})));
}

// The note that the program plays on the chip that it found sounds at its pitch, on both sides; on the
// 86's second bank only once the extension is on.
TEST_F(DosBoards, TheNoteOnTheChipFoundSoundsWhereTheChipHasItsChannel) {
    const double hz = fm_hz(4, 1038);
    const struct {
        BoardSetting setting;
        const char* command;
        bool sounds;
    } cases[] = {{{0x02, 0x00}, "PROBE", true},      {{0x02, 0xD1}, "PROBE", true},
                 {{0x04, 0x76}, "PROBE", true},      {{0x04, 0x7F}, "PROBE", true},
                 {{0x14, 0x7F}, "PROBE", true},      {{0x06, 0x00}, "PROBE", true},
                 {{0x08, 0x00}, "PROBE", true},      {{0x20, 0x00}, "PROBE", true},
                 {{0x40, 0xD1}, "PROBE", true},      {{0x04, 0x7F}, "PROBE OFF", false},
                 {{0x08, 0x00}, "PROBE OFF", false}, {{0x20, 0x00}, "PROBE OFF", true}};
    for (const auto& [setting, command, sounds] : cases) {
        SCOPED_TRACE(describe(setting) + " " + command);
        Rig rig;
        set_up(rig, setting);
        ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_probe", "PROBE"}}))) << screen_text();
        Listener listener(rig);
        EXPECT_THAT(listener.run(command), HasSubstr("PLAY ")) << screen_text();
        const double played = listener.now();
        listener.frames(30);
        const Recording heard = listener.heard();
        EXPECT_LT(heard.left.part(0, 0.2).peak(), 100) << "before the note";
        for (const Signal* side : {&heard.left, &heard.right}) {
            const Signal note = side->part(played, side->seconds());
            if (!sounds) {
                EXPECT_LT(note.peak(), 100);
                continue;
            }
            EXPECT_NEAR(note.pitch(), hz, hz / 200);
            EXPECT_GT(note.peak(), 2000);
        }
    }
}

// The 118's OPNA and codec ask on the one line of the board, interrupt 12 by default: while either's request
// stands, the line stays up, so taking back one source's request at its device leaves the other's waiting in
// the interrupt controller, and the handler that serves both is called once.
TEST_F(DosBoards, The118sTimerAndCodecShareTheBoardsRequestLine) {
    const struct {
        const char* command;
        const char* found;  // what the handler found standing
    } cases[] = {
        {"SHARED B", "CODEC=1 TIMER=1"},  // neither taken back
        {"SHARED", "CODEC=0 TIMER=1"},    // the codec asked first and was taken back
        {"SHARED T", "CODEC=1 TIMER=0"},  // the timer asked first and was taken back
    };
    for (const auto& [command, found] : cases) {
        SCOPED_TRACE(command);
        Rig rig;
        set_up(rig, {0x08, 0x00});
        ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_shared", "SHARED"}}))) << screen_text();
        Listener listener(rig);  // the codec's blocks end as it is heard
        EXPECT_THAT(listener.run(command), HasSubstr(std::string("REQUESTS=1 ") + found + " ASKED=1"));
    }
}

}  // namespace
}  // namespace mge::test
