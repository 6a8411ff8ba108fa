// Each source on its own at 11025, 22050 and 44100 Hz: a tone below the lower rate's half sounds at the same
// pitch and level at every rate, begins and ends at the same emulated time, stands on no offset, and what the
// guest sees of the sound devices does not move with the rate; nor when the rate is changed while DOS runs,
// or a state file saved at one rate is loaded at another.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "core/cpu/cpu.h"
#include "core/settings/config.h"
#include "core/settings/settings.h"
#include "machine/statefile/continuity.h"
#include "machine/statefile/state_rig.h"
#include "platform/memory/audio.h"
#include "support/audio.h"
#include "support/dos_console.h"
#include "support/opna_notes.h"
#include "support/rhythm_tones.h"
#include "support/rig.h"
#include "support/stylus.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

class DosRateSources : public DosTest {};

constexpr u32 kOutputRates[] = {11025, 22050, 44100};

double mean_of(const Signal& signal) {
    return signal.samples.empty() ? 0
                                  : std::accumulate(signal.samples.begin(), signal.samples.end(), 0.0) /
                                        static_cast<double>(signal.samples.size());
}

// What one source played, as heard on the left.
struct Heard {
    double onset;
    double end;
    double pitch;
    double level;
    double mean;
    double quiet_after;  // the loudest sample of the gap after it
};

struct SourceTone {
    const char* source;
    double hz;
    double longest;  // seconds
};

// As tests/guest/dos_srcrate.asm plays them, in turn.
constexpr SourceTone kSources[] = {
    {"FM", fm_hz(4, 1038), 0.6},       {"SSG", ssg_hz(284), 0.6},
    {"bass drum", 300, 0.6},           {"ADPCM", 55466.0 * 26062 / 65536 / 40, 2.1},
    {"beeper", 2457600.0 / 2458, 0.6},
};

struct Session {
    std::string answer;
    std::vector<Heard> heard;
};

void set_up_sources(Rig& rig, u32 output_rate) {
    machine_config.sound_board = 0x14;  // the 86 with its ADPCM
    machine_config.board86_jumpers = 0x7F;
    machine_config.sample_rate = output_rate;
    machine_config.seek_sound = false;
    for (const auto& tone : kTones) {
        rig.dir.put(tone.file, tone_file(tone));
    }
}

// Runs SRCRATE and finds each source in what was heard, one after another.
Session hear_sources(Rig& rig) {
    Session session;
    Listener listener(rig);
    session.answer = listener.run("SRCRATE", 20);
    listener.frames(10);
    const Signal left = listener.heard().left;
    double from = 0;
    for (const SourceTone& tone : kSources) {
        const double onset = left.onset(from, left.seconds(), 300);
        const double end = onset + left.part(onset, onset + tone.longest).duration(300);
        const Signal body = left.part(onset + 0.03, end - 0.03);
        const Signal gap = left.part(end + 0.01, end + 0.2);
        session.heard.push_back({onset, end, body.pitch(), body.level_at(tone.hz), mean_of(body),
                                 static_cast<double>(gap.peak())});
        from = end + 0.1;
    }
    return session;
}

Session play_sources(u32 output_rate) {
    Rig rig;
    set_up_sources(rig, output_rate);
    EXPECT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_srcrate", "SRCRATE"}}))) << screen_text();
    return hear_sources(rig);
}

// An ADPCM status poll of the guest takes some 2 us: an output frame at 11025 Hz is some 45 of them.
constexpr int kPollsInAFrame = 45;

// What the guest saw and what was heard of each source, against a session at another rate.
void expect_alike(const Session& session, u32 rate, const Session& reference) {
    // The ADPCM's end is seen at the sample that it is heard at, within a frame of the rate.
    EXPECT_EQ(number_after(session.answer, "END="), number_after(reference.answer, "END="));
    EXPECT_NEAR(number_after(session.answer, "POLLS="), number_after(reference.answer, "POLLS="),
                kPollsInAFrame * 44100.0 / rate);
    EXPECT_EQ(number_after(session.answer, "TIMERA="), number_after(reference.answer, "TIMERA="));
    for (std::size_t s = 0; s < std::size(kSources); ++s) {
        SCOPED_TRACE(kSources[s].source);
        const Heard& h = session.heard[s];
        const Heard& r = reference.heard[s];
        EXPECT_NEAR(h.onset, r.onset, 2.5 / rate);
        EXPECT_NEAR(h.end, r.end, 2.5 / rate);
        EXPECT_NEAR(h.pitch, r.pitch, r.pitch / 5000);
        EXPECT_NEAR(h.level, r.level, r.level / 50);
        EXPECT_LT(std::abs(h.mean), r.level / 200) << "an offset";
        EXPECT_LT(h.quiet_after, 50) << "after it";
    }
}

TEST_F(DosRateSources, EachSourceSoundsAndBehavesAlikeAtEveryOutputRate) {
    std::vector<Session> sessions;
    for (const u32 rate : kOutputRates) {
        sessions.push_back(play_sources(rate));
    }
    const Session& reference = sessions.back();
    ASSERT_THAT(reference.answer, HasSubstr("SOURCES DONE")) << reference.answer;
    EXPECT_THAT(reference.answer, HasSubstr("PLAYING=0"));
    for (std::size_t k = 0; k < sessions.size(); ++k) {
        SCOPED_TRACE(std::to_string(kOutputRates[k]) + " Hz");
        expect_alike(sessions[k], kOutputRates[k], reference);
    }
}

// TONE.COM's SSG period of 284, which it leaves sounding.
constexpr double kToneHz = 125000.0 / 284;

// The rate chosen under Configure... waits for the next reset: until then the tone sounds on at the old
// rate; after it every source sounds and behaves as in a session that began at the new rate.
TEST_F(DosRateSources, ARateChosenWhileDosPlaysComesWithTheReset) {
    const struct {
        u32 from;
        u32 to;
    } cases[] = {{44100, 11025}, {11025, 22050}};
    for (const auto& [from, to] : cases) {
        SCOPED_TRACE(std::to_string(from) + " Hz to " + std::to_string(to));
        const Session fresh = play_sources(to);
        Rig rig;
        set_up_sources(rig, from);
        ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_srcrate", "SRCRATE"}, {"dos_tone", "TONE"}})))
            << screen_text();
        {
            Listener listener(rig);
            EXPECT_THAT(listener.run("TONE"), HasSubstr("TONE ON")) << screen_text();
            listener.frames(30);
            const double changed = listener.now();
            // As Configure's OK does it.
            machine_config.sample_rate = static_cast<u16>(to);
            machine_sound_reinit_pending = true;
            listener.frames(30);
            const Recording heard = listener.heard();
            ASSERT_EQ(heard.left.rate, from);
            const Signal before = heard.left.part(changed - 0.4, changed);
            const Signal after = heard.left.part(changed + 0.05, heard.left.seconds());
            EXPECT_NEAR(after.pitch(), kToneHz, kToneHz / 2000);
            EXPECT_NEAR(after.level_at(kToneHz), before.level_at(kToneHz), before.level_at(kToneHz) / 50);
        }
        choose_menu(rig, {"Emulate", "Reset"});
        ASSERT_TRUE(rig.run_until(
            [] { return screen_text().find("AUTOEXEC reached") != std::string::npos && at_prompt(); }, 20))
            << screen_text();
        const Session reset = hear_sources(rig);
        EXPECT_EQ(platform::memory::audio_rate(), to);
        expect_alike(reset, to, fresh);
    }
}

std::vector<u32>* entries;
u8 watched_vector;

void note_entry(u8 vector) {
    if (vector == watched_vector) {
        entries->push_back(cpu_now());
    }
}

struct Player {
    const char* name;
    u8 board;
    const char* player;
    const char* stopper;
    u8 vector;  // of the board's interrupt
    u32 slack;  // processor clocks by which its interrupts may move
};

// The clock of the machines here, 2.4576 MHz x 2.
constexpr u32 kClock = 4915200;
// The codec's block ends when the mixer has played its last frame, and is passed on at the next of the
// top-ups, which come at the pace of 16 frames at 44100 Hz: it can be that late, and an output frame more.
constexpr u32 kCodecSlack = kClock * 16 / 44100 + kClock / 11025;
constexpr Player kCodecPlayer{"the 118's codec", 8, "dos_codec_tsr", "dos_codec_off", 0x14, kCodecSlack};
constexpr Player kAdpcmPlayer{"the ADPCM", 0x14, "dos_adpcm_tsr", "dos_adpcm_off", 0x14, 0};

void expect_same_clocks(const std::vector<u32>& heard, const std::vector<u32>& reference, u32 slack) {
    EXPECT_EQ(heard.size(), reference.size());
    int moved = 0;
    std::string first;
    for (std::size_t e = 0; e < std::min(heard.size(), reference.size()); ++e) {
        const auto by = static_cast<s32>(heard[e] - reference[e]);
        if (static_cast<u32>(std::abs(by)) > slack && moved++ == 0) {
            first = "interrupt " + std::to_string(e) + " by " + std::to_string(by);
        }
    }
    EXPECT_EQ(moved, 0) << "first " << first;
}

struct PlayerSession {
    std::string answer;
    std::vector<u32> entries;
    Recording heard;
};

PlayerSession play_resident(const Player& player, u32 output_rate) {
    PlayerSession session;
    Rig rig;
    machine_config.sound_board = player.board;
    machine_config.sample_rate = output_rate;
    machine_config.seek_sound = false;
    EXPECT_TRUE(boot_dos(rig, dos_floppy_with({{player.player, "PLAYER"}, {player.stopper, "STOPPER"}})))
        << screen_text();
    entries = &session.entries;
    watched_vector = player.vector;
    cpu_interrupt_hook = note_entry;
    Listener listener(rig);
    EXPECT_THAT(listener.run("PLAYER"), HasSubstr("PLAYING")) << screen_text();
    listener.frames(150);
    session.answer = listener.run("STOPPER");
    cpu_interrupt_hook = nullptr;
    listener.frames(30);
    session.heard = listener.heard();
    return session;
}

TEST_F(DosRateSources, ResidentPlayersOnTheOtherBoardsDoNotMoveWithTheOutputRate) {
    const Player players[] = {
        kCodecPlayer,
        {"the PC-9801-14", 1, "dos_organ_tsr", "dos_board_off", 0x14, 0},
        {"the AMD-98", 0x80, "dos_amd_tsr", "dos_board_off", 0x15, 0},
    };
    for (const Player& player : players) {
        SCOPED_TRACE(player.name);
        std::vector<PlayerSession> sessions;
        for (const u32 rate : kOutputRates) {
            sessions.push_back(play_resident(player, rate));
        }
        const PlayerSession& reference = sessions.back();
        ASSERT_GT(reference.entries.size(), 10U);
        for (std::size_t k = 0; k < sessions.size(); ++k) {
            const PlayerSession& session = sessions[k];
            SCOPED_TRACE(std::to_string(kOutputRates[k]) + " Hz");
            EXPECT_EQ(session.answer, reference.answer);
            // The boards' timers count their crystals, to the clock; the codec's blocks end within its slack.
            expect_same_clocks(session.entries, reference.entries, player.slack);
            for (double t = 0.2; t + 0.1 < reference.heard.left.seconds(); t += 0.1) {
                for (const bool left : {true, false}) {
                    SCOPED_TRACE((left ? "left at " : "right at ") + std::to_string(t));
                    const Signal r = (left ? reference.heard.left : reference.heard.right).part(t, t + 0.1);
                    const Signal h = (left ? session.heard.left : session.heard.right).part(t, t + 0.1);
                    if (r.peak() < 500) {
                        EXPECT_LT(h.peak(), 500) << "where nothing sounded";
                        continue;
                    }
                    // Only where one note sounds through the stretch.
                    const double hz = r.pitch();
                    const double first = r.part(0, 0.05).pitch();
                    const double second = r.part(0.05, 0.1).pitch();
                    if (hz < 60 || std::abs(first - second) > hz / 200 || std::abs(first - hz) > hz / 200) {
                        continue;
                    }
                    const double level = r.level_at(hz);
                    EXPECT_NEAR(h.pitch(), hz, hz / 500);
                    // Each frame is the mean of a stretch of the wave, which takes from the notes near the
                    // lower rates' half: 5% at 2 kHz and 11025 Hz. Those well below it keep their level.
                    if (hz < kOutputRates[k] / 8.0) {
                        EXPECT_NEAR(h.level_at(hz), level, level / 33);
                    }
                    EXPECT_NEAR(mean_of(h), mean_of(r), level / 100) << "an offset";
                }
            }
        }
    }
}

// What a resident player did after a save: the clocks of its interrupts, what its stopper said, and the pitch
// on each side over the second that followed.
struct Continued {
    std::vector<u32> entries;
    std::string answer;
    double left_hz = 0;
    double right_hz = 0;
};

void write_continued(const StateRig& rig, std::string_view name, const Continued& c) {
    std::ofstream out(rig.dir / name);
    out << c.left_hz << ' ' << c.right_hz << ' ' << c.entries.size();
    for (const u32 entry : c.entries) {
        out << ' ' << entry;
    }
    out << '\n' << c.answer;
}

Continued read_continued(const StateRig& rig, std::string_view name) {
    std::ifstream in(rig.dir / name);
    Continued c;
    std::size_t count = 0;
    in >> c.left_hz >> c.right_hz >> count;
    c.entries.resize(count);
    for (u32& entry : c.entries) {
        in >> entry;
    }
    std::ostringstream rest;
    rest << in.rdbuf();
    c.answer = rest.str();
    return c;
}

// Plays on from where the machine stands for 90 frames, then stops the player.
Continued play_on(Rig& rig, u8 vector) {
    Continued c;
    entries = &c.entries;
    watched_vector = vector;
    cpu_interrupt_hook = note_entry;
    Listener listener(rig);
    listener.frames(90);
    c.answer = listener.run("STOPPER");
    cpu_interrupt_hook = nullptr;
    const Recording heard = listener.heard();
    c.left_hz = heard.left.part(0.1, 1.1).pitch();
    c.right_hz = heard.right.part(0.1, 1.1).pitch();
    return c;
}

// Saved while a resident player plays, at one output rate, and loaded at another in a fresh process: the
// player goes on at the same clocks and the same pitch as the machine that was never saved.
TEST_F(DosRateSources, AStateFileSavedAtOneRateAndLoadedAtAnotherPlaysOnAlike) {
    const struct {
        Player player;
        Board board;
        u32 saved_at;
        u32 loaded_at;
    } cases[] = {
        {kCodecPlayer, Board::Board118, 44100, 11025},
        {kCodecPlayer, Board::Board118, 11025, 44100},
        {kAdpcmPlayer, Board::Board86Adpcm, 44100, 11025},
        {kAdpcmPlayer, Board::Board86Adpcm, 11025, 22050},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.player.name) + " saved at " + std::to_string(c.saved_at) +
                     " Hz, loaded at " + std::to_string(c.loaded_at));
        StateRig rig({"", c.board});
        machine_config.board86_jumpers = 0x7F;
        machine_config.seek_sound = false;
        in_fresh_process([&] {
            machine_config.sample_rate = c.saved_at;
            ASSERT_TRUE(
                boot_dos(rig, dos_floppy_with({{c.player.player, "PLAYER"}, {c.player.stopper, "STOPPER"}})))
                << screen_text();
            Listener listener(rig);
            EXPECT_THAT(listener.run("PLAYER"), HasSubstr("PLAYING")) << screen_text();
            listener.frames(37);
            rig.save();
            write_continued(rig, "uninterrupted", play_on(rig, c.player.vector));
        });
        in_fresh_process([&] {
            machine_config.sample_rate = c.loaded_at;
            rig.power_on();
            ASSERT_EQ(rig.check(), kSnapOk) << rig.report.view();
            ASSERT_EQ(rig.load(), kSnapOk);
            write_continued(rig, "resumed", play_on(rig, c.player.vector));
        });
        const Continued uninterrupted = read_continued(rig, "uninterrupted");
        const Continued resumed = read_continued(rig, "resumed");
        ASSERT_GT(uninterrupted.entries.size(), 10U) << uninterrupted.answer;
        EXPECT_EQ(resumed.answer, uninterrupted.answer);
        expect_same_clocks(resumed.entries, uninterrupted.entries, c.player.slack);
        EXPECT_NEAR(resumed.left_hz, uninterrupted.left_hz, uninterrupted.left_hz / 2000);
        EXPECT_NEAR(resumed.right_hz, uninterrupted.right_hz, uninterrupted.right_hz / 2000);
    }
}

}  // namespace
}  // namespace mge::test
