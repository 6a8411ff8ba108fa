// Where each source is heard under a real DOS, and how loud against the others: programs sound each source of
// the sound boards, the beeper and the synthesizer alone, panned left, right and centre where the hardware
// pans it, and the codec in each of its formats, and the two sides are measured.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/config.h"
#include "support/audio.h"
#include "support/dos_console.h"
#include "support/opna_notes.h"
#include "support/patches.h"
#include "support/rhythm_tones.h"
#include "support/rig.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

class DosStereo : public DosTest {};

// The levels at the settings' default volumes (64 of 128 for each source, 3 for the beeper), worked out from
// how each part makes its samples; each but the beeper's grows with its volume setting. A sine's amplitude,
// or a square wave's half height.
// FM: one operator at full level, sine 16383 times level 15028 over 64, the channel sum over 16, times the
// volume 64 x 5 / 4 over 2048.
constexpr double kFmAmplitude = 16383.0 * 15028 / 64 / 16 * 80 / 2048;
// SSG: volume 15 is 3072 x 64 / 512, summed over eight steps.
constexpr double kSsgAmplitude = 8 * (3072 * 64 / 512);
// The bass drum's tone at unity gain (both levels 0) times the volume 64 over 128.
constexpr double kDrumAmplitude = kToneAmplitude * 64 / 128;
// 86 PCM: a sample s adds 16 s x 15 x 64 / 16384.
constexpr double kPcmAmplitude = 0x1800 * 16.0 * 15 * 64 / 16384;
// The beeper: four steps of +-1, times the volume 3 x 256.
constexpr double kBeepAmplitude = 4 * 3 * 256;

constexpr double kFmHz = fm_hz(4, 1038);
constexpr double kSsgHz = ssg_hz(200);

enum class Side { Left, Right, Both };

// What a board has of the sources that tests/guest/dos_stereo.asm sounds.
enum Parts : unsigned { kFm = 1, kPannedFm = 2, kRhythm = 4, kAdpcm = 8, kPcm = 16, kAlways = 32 };

// The sounds of tests/guest/dos_stereo.asm, in its order. `amplitude` is what the louder side should
// measure (0 where the test does not work it out); `ratio` is the quieter side over the louder one where
// the pan law gives one. A sound of FM that a board without the pan register plays is heard on both sides.
struct Sound {
    const char* name;
    unsigned part;
    Side side;
    double amplitude = 0;
    double ratio = 0;
};
// ADPCM: a sample held at the limit times the level 255 x 64 / 16 over 2048, and half of the one before.
constexpr double kAdpcmAmplitude = 1.5 * (255 * 64 / 16) * 32767 / 2048;
const Sound kSounds[] = {
    {"FM left", kFm, Side::Left, kFmAmplitude},
    {"FM right", kFm, Side::Right, kFmAmplitude},
    {"FM centre", kFm, Side::Both, kFmAmplitude},
    {"SSG, with FM panned to neither side", kFm, Side::Both, kSsgAmplitude},
    {"FM channel 4 left", kPannedFm, Side::Left, kFmAmplitude},
    {"FM channel 4 right", kPannedFm, Side::Right, kFmAmplitude},
    {"bass drum left", kRhythm, Side::Left, kDrumAmplitude},
    {"bass drum right", kRhythm, Side::Right, kDrumAmplitude},
    {"bass drum centre", kRhythm, Side::Both, kDrumAmplitude},
    {"ADPCM left", kAdpcm, Side::Left, kAdpcmAmplitude},
    {"ADPCM right", kAdpcm, Side::Right, kAdpcmAmplitude},
    {"ADPCM centre", kAdpcm, Side::Both, kAdpcmAmplitude},
    {"PCM 16-bit stereo, left sample", kPcm, Side::Left, kPcmAmplitude},
    {"PCM 16-bit stereo, right sample", kPcm, Side::Right, kPcmAmplitude},
    {"PCM 16-bit mono left", kPcm, Side::Left, kPcmAmplitude},
    {"PCM 16-bit mono right", kPcm, Side::Right, kPcmAmplitude},
    {"PCM 8-bit stereo, left sample", kPcm, Side::Left, kPcmAmplitude},
    {"PCM 8-bit mono right", kPcm, Side::Right, kPcmAmplitude},
    {"beeper", kAlways, Side::Both, kBeepAmplitude},
    {"synthesizer, pan after reset", kAlways, Side::Both},
    {"synthesizer, pan 0", kAlways, Side::Left},
    {"synthesizer, pan 127", kAlways, Side::Right},
    {"synthesizer, pan 32", kAlways, Side::Left, 0, 33.0 / 64},
    {"synthesizer, pan 96", kAlways, Side::Right, 0, 31.0 / 64},
};
constexpr std::size_t kSoundCount = std::size(kSounds);
constexpr std::size_t kFmNone = 3;
constexpr std::size_t kSynthCentre = 19;

// A sine's amplitude from the signal's power, or a square wave's half height.
double amplitude_of(const Signal& signal, bool sine) {
    return sine ? signal.rms() * std::sqrt(2.0) : signal.peak();
}

struct Session {
    u8 board;
    u32 rate;
    unsigned parts;
    u8 volume = 64;  // of every source but the beeper
};

std::string describe(const Session& setup) {
    return "board " + std::to_string(setup.board) + " at " + std::to_string(setup.rate) + " Hz, volume " +
           std::to_string(setup.volume);
}

// Boots the machine so set, with the rhythm's tones and the synthesizer's bank, runs the program and
// keeps what it played.
Recording play(const Session& setup, std::string_view guest, std::string_view name, std::string_view said) {
    Rig rig;
    machine_config.sound_board = setup.board;
    machine_config.board86_jumpers = 0x7F;
    machine_config.board26_jumpers = 0xD1;  // at 188h
    machine_config.model.assign("VX");
    machine_config.base_clock = kBaseClock2_5MHz;
    machine_config.sample_rate = setup.rate;
    machine_config.seek_sound = false;
    machine_config.fm_volume = machine_config.psg_volume = machine_config.rhythm_volume = setup.volume;
    machine_config.adpcm_volume = machine_config.pcm_volume = setup.volume;
    for (const Tone& tone : kTones) {
        rig.dir.put(tone.file, tone_file(tone));
    }
    put_sine_bank(rig.dir);
    EXPECT_TRUE(boot_dos(rig, dos_floppy_with({{guest, name}}))) << screen_text();
    Listener listener(rig);
    const std::string answer = listener.run(name, 30);
    EXPECT_THAT(answer, HasSubstr(said)) << answer;
    return listener.heard();
}

// Each sound of the board on its side, the other silent or as the pan law has it, and as loud as the levels
// give.
void expect_sounds(const Session& setup) {
    std::vector<Sound> sounds;
    for (Sound sound : kSounds) {
        if ((sound.part & (setup.parts | kAlways)) != 0) {
            if (sound.part == kFm && (setup.parts & kPannedFm) == 0) {
                sound.side = Side::Both;
            }
            sounds.push_back(sound);
        }
    }
    const Recording heard =
        play(setup, "dos_stereo", "STEREO", "STEREO SOUNDS=" + std::to_string(kSoundCount) + " BAD=0");
    const std::vector<Stretch> stretches = sounding(heard, 200);
    ASSERT_EQ(stretches.size(), sounds.size());

    double synth_centre = 0;
    for (std::size_t k = 0; k < sounds.size(); ++k) {
        const Sound& sound = sounds[k];
        SCOPED_TRACE(sound.name);
        const double from = stretches[k].from + 0.04;
        const double to = stretches[k].to - 0.04;
        ASSERT_GT(to - from, 0.1);
        const Signal left = heard.left.part(from, to);
        const Signal right = heard.right.part(from, to);
        const bool fm_none = k == kFmNone;
        const bool sine = (sound.part == kFm && !fm_none) || sound.part == kPannedFm || sound.part == kRhythm;
        const double l = amplitude_of(left, sine);
        const double r = amplitude_of(right, sine);
        const std::string levels = "left " + std::to_string(l) + ", right " + std::to_string(r);
        const double scale = sound.part == kAlways ? 1 : setup.volume / 64.0;
        if (fm_none && (setup.parts & kPannedFm) != 0) {
            EXPECT_LT(left.level_at(kFmHz), 20) << "FM on the left";
            EXPECT_LT(right.level_at(kFmHz), 20) << "FM on the right";
            EXPECT_NEAR(left.pitch(), kSsgHz, kSsgHz / 100);
            EXPECT_NEAR(l / (sound.amplitude * scale), 1, 0.04) << levels;
        } else if (fm_none) {
            EXPECT_GT(left.level_at(kFmHz), kFmAmplitude * scale * 0.9) << "FM on the left";
            EXPECT_GT(right.level_at(kFmHz), kFmAmplitude * scale * 0.9) << "FM on the right";
        } else if (sound.amplitude != 0) {
            const double amplitude = std::min(sound.amplitude * scale, 32767.0);
            EXPECT_NEAR(std::max(l, r) / amplitude, 1, 0.04) << levels;
        }
        switch (sound.side) {
            case Side::Left:
                EXPECT_GT(l, 500) << levels;
                EXPECT_NEAR(r / l, sound.ratio, 0.01) << levels;
                break;
            case Side::Right:
                EXPECT_GT(r, 500) << levels;
                EXPECT_NEAR(l / r, sound.ratio, 0.01) << levels;
                break;
            case Side::Both:
                EXPECT_GT(l, 500) << levels;
                EXPECT_NEAR(r / l, 1, 0.01) << levels;
                break;
        }
        // The synthesizer's louder side is as loud as the centre is on each.
        if (sound.part == kAlways && sound.name == kSounds[kSynthCentre].name) {
            synth_centre = l;
        } else if (sound.part == kAlways && synth_centre != 0) {
            EXPECT_NEAR(std::max(l, r) / synth_centre, 1, 0.02) << levels << ", centre " << synth_centre;
        }
    }
}

// The 86 board with its ADPCM has every source that pans, at every output rate, and at the loudest volumes
// the ADPCM's square wave is held at the limit of the output.
TEST_F(DosStereo, EachSourceIsHeardWhereItIsPannedAtEveryRate) {
    constexpr unsigned kAll = kFm | kPannedFm | kRhythm | kAdpcm | kPcm;
    const Session setups[] = {
        {0x14, 44100, kAll}, {0x14, 22050, kAll}, {0x14, 11025, kAll}, {0x14, 44100, kAll, 128}};
    for (const Session& setup : setups) {
        SCOPED_TRACE(describe(setup));
        expect_sounds(setup);
    }
}

// The pair's PC-9801-86 side and the 118 pan as the 86 does; the 26K's OPN has no pan register, so that all
// it plays is heard on both sides.
TEST_F(DosStereo, TheOtherBoardsPanAsTheirChipsDo) {
    const Session setups[] = {
        {6, 44100, kFm | kPannedFm | kRhythm | kPcm},
        {8, 44100, kFm | kPannedFm | kRhythm},
        {2, 44100, kFm},
    };
    for (const Session& setup : setups) {
        SCOPED_TRACE(describe(setup));
        expect_sounds(setup);
    }
}

// The codec's formats of tests/guest/dos_codecpan.asm, in its order: stereo frames are left sample first,
// mono is heard on both sides, and every format plays its samples at their own level.
TEST_F(DosStereo, TheCodecPlaysEachFormatOnItsSides) {
    const struct {
        const char* name;
        Side side;
    } formats[] = {
        {"16-bit big-endian stereo, left sample", Side::Left},
        {"16-bit big-endian stereo, right sample", Side::Right},
        {"16-bit little-endian stereo, left sample", Side::Left},
        {"16-bit little-endian stereo, right sample", Side::Right},
        {"8-bit stereo, left sample", Side::Left},
        {"8-bit stereo, right sample", Side::Right},
        {"8-bit mono", Side::Both},
        {"16-bit little-endian mono", Side::Both},
        {"16-bit big-endian mono", Side::Both},
    };
    const Recording heard = play({8, 44100, 0}, "dos_codecpan", "CODECPAN",
                                 "CODEC FORMATS=" + std::to_string(std::size(formats)));
    const std::vector<Stretch> stretches = sounding(heard, 200);
    ASSERT_EQ(stretches.size(), std::size(formats));
    for (std::size_t k = 0; k < std::size(formats); ++k) {
        SCOPED_TRACE(formats[k].name);
        const double from = stretches[k].from + 0.04;
        const double to = stretches[k].to - 0.04;
        ASSERT_GT(to - from, 0.1);
        const int l = heard.left.part(from, to).peak();
        const int r = heard.right.part(from, to).peak();
        const std::string levels = "left " + std::to_string(l) + ", right " + std::to_string(r);
        EXPECT_EQ(std::max(l, r), 0x2000) << levels;
        EXPECT_EQ(formats[k].side == Side::Right ? l : r, formats[k].side == Side::Both ? 0x2000 : 0)
            << levels;
        EXPECT_NEAR(heard.left.part(from, to).pitch() + heard.right.part(from, to).pitch(),
                    formats[k].side == Side::Both ? 2 * 110.25 : 110.25, 1)
            << "a period of 100 frames at 11025 Hz";
    }
}

}  // namespace
}  // namespace mge::test
