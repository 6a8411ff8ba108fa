// The output rate is the host's affair: a DOS session plays the same at 11025, 22050 and 44100 Hz, within
// what the lower rate's band allows, and what the guest sees of its sound devices does not move with it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cpu/cpu.h"
#include "core/settings/config.h"
#include "support/audio.h"
#include "support/dos_console.h"
#include "support/rig.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

class DosRateDiff : public DosTest {};

constexpr u32 kOutputRates[] = {11025, 22050, 44100};

std::vector<u32>* board_entries;

// Interrupt 12 of the board is INT 14h.
void note_board_entry(u8 vector) {
    if (vector == 0x14) {
        board_entries->push_back(cpu_now());
    }
}

struct PcmSession {
    std::vector<u32> entries;  // the clocks at which the board's interrupt entered
    std::string answer;
    Recording heard;
};

// tests/guest/dos_pcm_tsr.asm at the rate index, for some two seconds.
PcmSession play_pcm(u32 output_rate, int index) {
    PcmSession session;
    Rig rig;
    machine_config.sound_board = 4;
    machine_config.board86_jumpers = 0x7F;  // 188h, interrupt 12
    machine_config.sample_rate = output_rate;
    machine_config.seek_sound = false;
    EXPECT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_pcm_tsr", "PCMTSR"}, {"dos_pcm_off", "PCMOFF"}})))
        << screen_text();
    board_entries = &session.entries;
    cpu_interrupt_hook = note_board_entry;
    Listener listener(rig);
    EXPECT_THAT(listener.run("PCMTSR " + std::to_string(index)), HasSubstr("PLAYING")) << screen_text();
    listener.frames(120);
    session.answer = listener.run("PCMOFF");
    cpu_interrupt_hook = nullptr;
    session.heard = listener.heard();
    return session;
}

// The FIFO drains by the board's clock, whatever the mixer does with its samples: its interrupts come at
// the same clocks at every output rate, and the square waves sound at the same pitch.
TEST_F(DosRateDiff, PcmInterruptsAndPitchDoNotMoveWithTheOutputRate) {
    const struct {
        int index;
        double hz;
    } pcm_rates[] = {{1, 33075}, {3, 16537.5}, {6, 5501.25}};
    for (const auto& pcm : pcm_rates) {
        SCOPED_TRACE("rate index " + std::to_string(pcm.index));
        std::vector<PcmSession> sessions;
        for (const u32 rate : kOutputRates) {
            sessions.push_back(play_pcm(rate, pcm.index));
        }
        const PcmSession& reference = sessions.back();
        ASSERT_GT(number_after(reference.answer, "CHUNKS="), 3) << reference.answer;
        ASSERT_GT(reference.entries.size(), 3U);
        for (std::size_t k = 0; k < sessions.size(); ++k) {
            const PcmSession& session = sessions[k];
            SCOPED_TRACE(std::to_string(kOutputRates[k]) + " Hz");
            EXPECT_EQ(session.answer, reference.answer);
            // To the clock: a sample sooner at one rate can make this guest feed a chunk more in between.
            EXPECT_EQ(session.entries, reference.entries);
            // A period of 100 frames on the left, of 147 on the right.
            const double from = session.heard.left.onset(0, session.heard.left.seconds(), 1000) + 0.1;
            const Signal left = session.heard.left.part(from, from + 1.5);
            const Signal right = session.heard.right.part(from, from + 1.5);
            EXPECT_NEAR(left.pitch(), pcm.hz / 100, pcm.hz / 100 / 1000);
            EXPECT_NEAR(right.pitch(), pcm.hz / 147, pcm.hz / 147 / 1000);
        }
    }
}

}  // namespace
}  // namespace mge::test
