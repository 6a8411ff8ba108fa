// What a DOS session plays on every source at once must not depend on the host's side of the sound: the
// length of its blocks, when it takes them, whether the front end draws every frame, or a state file saved
// and loaded in the middle. Each session is played twice and the two are compared sample for sample.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/settings/config.h"
#include "machine/machine.h"
#include "machine/statefile/continuity.h"
#include "machine/statefile/state_rig.h"
#include "platform/memory/audio.h"
#include "platform/memory/host.h"
#include "sound/stream/sound_stream.h"
#include "support/dos_console.h"
#include "support/rhythm_tones.h"
#include "support/rig.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

namespace host = platform::memory;

// The host's side of one session.
struct HostSide {
    const char* name;
    u32 latency_ms = 100;
    int pull_every = 1;  // frames between the times that the host takes what is ready
    int draw_every = 1;  // frames between those that the front end draws
};

void set_up(Rig& rig, u32 latency_ms) {
    machine_config.sound_board = 6;  // the 86 with its ADPCM
    machine_config.board86_jumpers = 0x7F;
    machine_config.sample_rate = 44100;
    machine_config.latency_ms = latency_ms;
    machine_config.seek_sound = false;
    for (const Tone& tone : kTones) {
        rig.dir.put(tone.file, tone_file(tone));
    }
}

// Runs frames as the host side says and keeps what it hears, from the moment it is made.
class Session {
public:
    Session(Rig& rig, const HostSide& side) : rig_(rig), side_(side) {
        snd_sync();
        pull();
        skipped_ = 2 * std::size_t{snd_frames_ready()};
        samples_.clear();
    }

    void frame() {
        machine_run_frame(frames_ % side_.draw_every == 0);
        host::advance_clock(17);
        ++frames_;
        if (frames_ % side_.pull_every == 0) {
            pull();
        }
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            frame();
        }
    }
    void type(std::string_view line) {
        type_line(rig_, line, [this](int count) { frames(count); });
    }
    [[nodiscard]] std::vector<s16> heard() const {
        return {samples_.begin() + static_cast<std::ptrdiff_t>(std::min(skipped_, samples_.size())),
                samples_.end()};
    }

private:
    void pull() {
        while (snd_frames_ready() >= host::audio_block_frames()) {
            host::pull_audio_block(samples_);
        }
    }

    Rig& rig_;
    HostSide side_;
    int frames_ = 0;
    std::size_t skipped_ = 0;
    std::vector<s16> samples_;
};

// The program runs for some 140 frames and is done well within these.
constexpr int kMixFrames = 220;

// Boots, and types the command frame by frame as the host side says.
Session start_mix(Rig& rig, const HostSide& side) {
    set_up(rig, side.latency_ms);
    EXPECT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_sndmix", "SNDMIX"}}))) << screen_text();
    Session session(rig, side);
    session.frames(10);
    session.type("SNDMIX");
    return session;
}

std::vector<s16> play_mix(const HostSide& side) {
    Rig rig;
    Session session = start_mix(rig, side);
    session.frames(kMixFrames);
    EXPECT_THAT(screen_text(), HasSubstr("MIXED CHUNKS=")) << screen_text();
    return session.heard();
}

// The first stereo frame at which the two differ, or -1.
long first_difference(const std::vector<s16>& a, const std::vector<s16>& b) {
    const std::size_t n = std::min(a.size(), b.size());
    const auto [ai, bi] = std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n), b.begin());
    return ai == a.begin() + static_cast<std::ptrdiff_t>(n) ? -1 : static_cast<long>((ai - a.begin()) / 2);
}

class DosSoundDiff : public DosTest {};

TEST_F(DosSoundDiff, EverySourceSoundsTheSameWhateverTheHostAsks) {
    const std::vector<s16> reference = play_mix({"reference"});
    ASSERT_GT(reference.size(), 2U * 44100 * 3) << "too short a session";
    const auto [low, high] = std::ranges::minmax(reference);
    EXPECT_GT(high - low, 8000) << "nothing much was heard";
    const HostSide sides[] = {
        {"the same again, after a machine that played before"},
        {"blocks of 250 ms", 500},
        {"blocks of 500 ms", 1000},
        {"taken every third frame", 100, 3},
        {"drawn every fourth frame", 100, 1, 4},
    };
    for (const HostSide& side : sides) {
        SCOPED_TRACE(side.name);
        const std::vector<s16> heard = play_mix(side);
        EXPECT_GT(std::min(heard.size(), reference.size()), reference.size() - 2 * 22050U);
        EXPECT_EQ(first_difference(reference, heard), -1);
    }
}

void write_samples(const Rig& rig, std::string_view name, const std::vector<s16>& samples) {
    std::ofstream(rig.dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()),
               static_cast<std::streamsize>(2 * samples.size()));
}

std::vector<s16> read_samples(const Rig& rig, std::string_view name) {
    const Bytes bytes = read_file(rig.dir / name);
    std::vector<s16> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), 2 * samples.size());
    return samples;
}

// Saved while the program plays and resumed in a fresh process: what the resumed machine plays is what the
// uninterrupted one played from the sync point of the save on. The frames rendered and not yet taken at the
// save are not heard after the load. The state file holds only the registers of the FM, the SSG and the
// rhythm, so that a note sounding at the save begins again after the load (and the rhythm's drums stop); they
// are kept silent here, and the beeper, the ADPCM and the 86 PCM are to go on sample for sample.
TEST_F(DosSoundDiff, AStateFileInTheMiddleChangesNoSample) {
    const HostSide side{"resumed"};
    StateRig rig({"", Board::Board86Adpcm});
    set_up(rig, side.latency_ms);
    machine_config.fm_volume = 0;
    machine_config.psg_volume = 0;
    machine_config.rhythm_volume = 0;
    in_fresh_process([&] {
        Session session = start_mix(rig, side);
        session.frames(kMixFrames);
        EXPECT_THAT(screen_text(), HasSubstr("MIXED CHUNKS="));
        write_samples(rig, "uninterrupted", session.heard());
    });
    const std::vector<s16> uninterrupted = read_samples(rig, "uninterrupted");
    const auto [low, high] = std::ranges::minmax(uninterrupted);
    EXPECT_GT(high - low, 8000) << "nothing much was heard";
    for (const int save_at : {37, 90}) {
        SCOPED_TRACE("saved " + std::to_string(save_at) + " frames in");
        in_fresh_process([&] {
            Session session = start_mix(rig, side);
            session.frames(save_at);
            snd_sync();
            std::vector<s16> before = session.heard();
            before.resize(before.size() + 2 * std::size_t{snd_frames_ready()});
            write_samples(rig, "before", before);
            rig.save();
        });
        in_fresh_process([&] {
            rig.power_on();
            ASSERT_EQ(rig.check(), kSnapOk) << rig.report.view();
            ASSERT_EQ(rig.load(), kSnapOk);
            Session session(rig, side);
            session.frames(kMixFrames - save_at);
            EXPECT_THAT(screen_text(), HasSubstr("MIXED CHUNKS="));
            write_samples(rig, "after", session.heard());
        });
        const std::size_t gap = read_samples(rig, "before").size();
        const std::vector<s16> after = read_samples(rig, "after");
        ASSERT_GT(uninterrupted.size(), gap + 2 * 44100);
        const std::vector<s16> expected(uninterrupted.begin() + static_cast<std::ptrdiff_t>(gap),
                                        uninterrupted.end());
        EXPECT_GT(std::min(after.size(), expected.size()), expected.size() - 2 * 2205U);
        EXPECT_EQ(first_difference(expected, after), -1);
    }
}

}  // namespace
}  // namespace mge::test
