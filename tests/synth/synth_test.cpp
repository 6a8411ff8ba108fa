// The synthesizer, from MIDI messages to frames.

#include <cmath>
#include <numbers>
#include <numeric>

#include "support/wav.h"
#include "synth/synth_rig.h"

namespace mge::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using Messages = std::initializer_list<std::array<u8, 3>>;

// The sine patch's peak at full velocity and the default volume: 32000 x 131/128 x 90/128 x (127/128)^3 / 2.
constexpr double kSinePeak = 11245;

class Synth : public testing::Test, public SynthRig {
protected:
    Synth() {
        put_sine_bank(dir);
        load();
    }

    void gs(std::array<u8, 3> address, const Bytes& values, u8 device = 0x10) {
        Bytes message{0xF0, 0x41, device, 0x42, 0x12, address[0], address[1], address[2], 0x00, 0xF7};
        message.insert(message.end() - 2, values.begin(), values.end());
        midisynth_sysex(*synth, message);
    }
};

TEST_F(Synth, PitchFollowsTheNoteAndTheBendAtEveryRate) {
    const struct {
        Messages messages;
        double semitones;
    } cases[] = {
        {{}, 0},
        {{{0xE0, 0, 0}}, -2},
        {{{0xE0, 0, 0x50}}, 0.5},
        {{{0xE1, 0, 0}}, 0},
        {{{0xB0, 6, 99}, {0xE0, 127, 127}}, 24 - 1 / 64.0},
        {{{0xB0, 101, 1}, {0xB0, 6, 12}, {0xE0, 0, 0}}, -2},
        {{{0xB0, 100, 1}, {0xB0, 6, 12}, {0xE0, 0, 0}}, -2},
        // A data entry of a non-registered parameter, as of GS vibrato, is not the range.
        {{{0xB0, 99, 1}, {0xB0, 98, 8}, {0xB0, 6, 64}, {0xE0, 0, 0}}, -2},
        {{{0xB0, 99, 1}, {0xB0, 98, 8}, {0xB0, 101, 0}, {0xB0, 100, 0}, {0xB0, 6, 12}, {0xE0, 0, 0}}, -12},
        {{{0xB0, 99, 1}, {0xB0, 98, 8}, {0xB0, 100, 0}, {0xB0, 6, 12}, {0xE0, 0, 0}}, -12},
        {{{0xE0, 0, 0}, {0xB0, 121, 0}, {0xB0, 126, 0}, {0x90, 76, 127}}, 7},
    };
    for (const u32 rate : {11025, 22050, 44100}) {
        load(rate);
        for (const auto& [messages, semitones] : cases) {
            midisynth_reset(*synth);
            send({{0x90, 69, 127}});
            send(messages);
            EXPECT_NEAR(12 * std::log2(settled().left.pitch() / 440), semitones, 0.01) << rate;
        }
    }
}

TEST_F(Synth, LevelsFollowVelocityVolumePanAndPressure) {
    const struct {
        Messages before, after;
        double left, right;
    } cases[] = {
        {{}, {}, 1, 1},
        {{{0xB0, 10, 4}}, {}, 1, 0},
        {{{0xB0, 10, 123}}, {}, 0, 1},
        {{{0xB0, 10, 31}}, {}, 1, 0.5},
        {{{0xB0, 10, 111}}, {}, 0.25, 1},
        {{{0xB0, 10, 67}}, {}, 1, 1},
        {{{0xB0, 10, 68}}, {}, 0.922, 1},
        {{}, {{0xB0, 10, 0}}, 1, 1},
        {{{0xB0, 11, 64}}, {{0xB0, 7, 45}}, 0.252, 0.252},
        {{}, {{0xA0, 69, 32}, {0xA0, 70, 1}}, 0.252, 0.252},
        {{}, {{0xD0, 32, 0}}, 0.252, 0.252},
        // Resetting the controllers brings the expression back, and keeps the volume and the pan.
        {{{0xB0, 7, 45}, {0xB0, 11, 1}, {0xB0, 121, 0}}, {}, 0.5, 0.5},
        {{{0xB0, 10, 31}, {0xB0, 121, 0}}, {}, 1, 0.5},
        {{{0xC0, 1, 0}}, {}, 0, 0},
        {{}, {{0x90, 69, 0}}, 0, 0},
        {{}, {{0x90, 69, 0}, {0xD0, 127, 0}}, 0, 0},  // a velocity of 0 let the key up
        {{}, {{69, 0, 0}}, 0, 0},
    };
    for (const auto& [before, after, left, right] : cases) {
        midisynth_reset(*synth);
        send(before);
        send({{0x90, 69, 127}});
        send(after);
        const Recording heard = settled();
        EXPECT_NEAR(heard.left.peak() / kSinePeak, left, 0.003) << left;
        EXPECT_NEAR(heard.right.peak() / kSinePeak, right, 0.003);
    }
}

TEST_F(Synth, ThePedalHoldsNotesAndTheChannelModesEndThem) {
    send({{0x90, 60, 99}, {0x90, 62, 99}, {0x91, 64, 99}, {0xB0, 64, 127}, {0x80, 60, 0}});
    settled();
    EXPECT_THAT(notes_in(VoiceState::Sustained), ElementsAre(60));
    send({{0xB0, 64, 0}});
    EXPECT_THAT(notes_in(VoiceState::Released), ElementsAre(60));
    send({{0xB0, 123, 0}});
    EXPECT_THAT(notes_in(VoiceState::Released), ElementsAre(60, 62));
    send({{0x90, 62, 99}});
    EXPECT_THAT(notes_in(VoiceState::RampingOut), ElementsAre(62));
    send({{0xB0, 126, 0}, {0x90, 65, 99}, {0xB0, 127, 0}, {0x90, 67, 99}});
    EXPECT_THAT(notes_in(VoiceState::On), ElementsAre(64, 65, 67));
    settled();
    send({{0xB0, 120, 0}, {0xB1, 120, 0}});
    EXPECT_EQ(render(100).left.part(20.0 / 44100, 1).peak(), 0);
    EXPECT_TRUE(midisynth_render(*synth, 1).empty());
}

// A pedal that sends how far it is down, as a continuous one does, holds from the middle of its travel on: a
// pedal coming up passes through small values, and lets the notes go there.
TEST_F(Synth, ThePedalHoldsFromHalfWayDown) {
    for (const auto& [down, up, held] : {std::tuple{127, 0, true}, {64, 63, true}, {40, 0, false}}) {
        midisynth_reset(*synth);
        send({{0x90, 60, 99}, {0xB0, 64, static_cast<u8>(down)}});
        settled();
        send({{0x80, 60, 0}});
        EXPECT_EQ(notes_in(VoiceState::Sustained).size(), held ? 1U : 0U) << down;
        send({{0xB0, 64, static_cast<u8>(up)}});
        EXPECT_THAT(notes_in(VoiceState::Sustained), IsEmpty()) << up;
    }
}

// Resetting the controllers lets the pedal go, and with it the notes that it held.
TEST_F(Synth, ResettingTheControllersEndsTheNotesThatThePedalHeld) {
    send({{0x90, 60, 99}, {0x90, 62, 99}, {0xB0, 64, 127}, {0x80, 60, 0}});
    settled();
    send({{0xB0, 121, 0}});
    EXPECT_THAT(notes_in(VoiceState::Sustained), IsEmpty());
    EXPECT_THAT(notes_in(VoiceState::Released), ElementsAre(60));
    EXPECT_THAT(notes_in(VoiceState::On), ElementsAre(62));
}

// What the reset puts back holds at once: a bent note comes back to its pitch, and after a fade by the
// expression the next note is heard at the expression that the reset restored.
TEST_F(Synth, ResettingTheControllersTakesEffectAtOnce) {
    send({{0x90, 69, 127}, {0xE0, 0, 0}, {0xB0, 121, 0}});
    EXPECT_NEAR(settled().left.pitch(), 440, 0.5);

    midisynth_reset(*synth);
    send({{0xB0, 11, 0}, {0xB0, 121, 0}, {0x90, 69, 127}});
    EXPECT_NEAR(settled().left.peak() / kSinePeak, 1, 0.003);
}

TEST_F(Synth, ANoteBeyondTheVoicesTakesTheQuietestWhoseKeyIsUp) {
    for (u8 note = 0; note < 25; ++note) {
        send({{0x90, note, static_cast<u8>(note == 2 ? 1 : note == 5 || note == 7 ? 50 : 100)}});
    }
    settled();
    send({{0x80, 3, 0}, {0x80, 5, 0}, {0xB0, 64, 127}, {0x80, 7, 0}, {0x90, 100, 1}, {0x90, 101, 1}});
    std::vector<int> expected(24);
    std::iota(expected.begin(), expected.end(), 0);
    expected[7] = 100;
    expected[5] = 101;
    std::erase(expected, 3);
    EXPECT_EQ(notes_in(VoiceState::On), expected);
}

// Striking a note again cuts the voice that plays it, and that voice is the one the new note takes when all
// the others are busy: the note sounds on, whether its old voice was held or released.
TEST_F(Synth, ANoteStruckAgainWithEveryVoiceBusyStillSounds) {
    for (const bool released : {false, true}) {
        midisynth_reset(*synth);
        for (u8 note = 0; note < 24; ++note) {
            send({{0x90, note, 100}});
        }
        settled();
        if (released) {
            send({{0x80, 5, 0}});
        }
        send({{0x90, 5, 100}});
        EXPECT_THAT(notes_in(VoiceState::On), testing::Contains(5)) << released;
        EXPECT_EQ(notes_in(VoiceState::On).size(), 24U) << released;
    }
}

// A note that has nothing to play, of a program or a drum that the bank lacks, takes no voice from another.
TEST_F(Synth, ANoteWithoutAnInstrumentStealsNoVoice) {
    for (const std::array<u8, 3> silent : {std::array<u8, 3>{0x91, 60, 100}, {0x99, 60, 100}}) {
        midisynth_reset(*synth);
        send({{0xC1, 1, 0}});
        for (u8 note = 0; note < 24; ++note) {
            send({{0x90, note, 100}});
        }
        settled();
        send({{0x80, 5, 0}});
        send({silent});
        EXPECT_THAT(notes_in(VoiceState::Released), ElementsAre(5)) << int{silent[0]};
    }
}

TEST_F(Synth, ANoteGetsTheSampleThatCoversItOrTheNearest) {
    const auto sample = [](u32 low, u32 root, u32 high) {
        return PatchSample{
            .data = Bytes(8), .low_frequency = low, .high_frequency = high, .root_frequency = root};
    };
    load_patch(patch_file(
        {sample(100'000, 110'000, 440'000), sample(440'000, 440'000, 500'000), sample(0, 1'320'000, 0)}));
    send({{0x90, 69, 1}, {0x90, 70, 1}, {0x90, 81, 1}, {0x90, 82, 1}, {0x90, 0, 1}});
    std::vector<int> picked;
    for (const SynthVoice& voice : std::span(synth->voices).first(5)) {
        picked.push_back(voice.sample - bank->tones.instruments[0]->samples.data());
    }
    EXPECT_THAT(picked, ElementsAre(0, 1, 1, 2, 0));
}

TEST_F(Synth, GsAndGmMessagesSetPartsVolumeAndReset) {
    const auto sounds = [this](u8 channel, u8 note) {
        send({{static_cast<u8>(0x90 | channel), note, 127}});
        const double level = settled().left.peak() / kSinePeak;
        send({{static_cast<u8>(0xB0 | channel), 120, 0}});
        return std::round(100 * level) / 100;
    };
    EXPECT_EQ(sounds(9, 69), 1);
    gs({0x40, 0x10, 0x14}, {5});  // its checksum, 0, is no value for the next address
    EXPECT_EQ(sounds(9, 60), 0);  // there is no such drum
    gs({0x40, 0x10, 0x15}, {0});
    EXPECT_EQ(sounds(9, 60), 1);
    send({{0xB9, 121, 0}});
    EXPECT_EQ(sounds(9, 60), 0);

    gs({0x40, 0x19, 0x14}, {0, 2});
    gs({0x40, 0x19, 0x15}, {3});
    gs({0x40, 0x1A, 0x01}, {1});
    gs({0x40, 0x00, 0x04}, {32});
    gs({0x40, 0x00, 0x7F}, {0}, 0x11);
    EXPECT_EQ(sounds(8, 60), 0);
    EXPECT_EQ(sounds(8, 69), 0.25);
    EXPECT_EQ(sounds(10, 69), 0);
    gs({0x40, 0x1B, 0x15}, {3});
    EXPECT_EQ(sounds(11, 60), 0.25) << "a part is no drum part by 3";

    for (const Bytes& reset : {Bytes{0xF0, 0x7E, 0x7F, 0x09, 0x02, 0xF7},
                               {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7},
                               {0xF0, 0x41, 0x10, 0x42, 0x12, 0x00, 0x00, 0x7F, 0x00, 0x01, 0xF7}}) {
        gs({0x40, 0x00, 0x04}, {32});
        send({{0x90, 60, 127}});
        midisynth_sysex(*synth, reset);
        EXPECT_EQ(sounds(8, 69), 1);
    }
    gs({0x40, 0x00, 0x04}, {32});
    EXPECT_FALSE(midisynth_sysex(*synth, Bytes{0xF0, 0x7E, 0x7F, 0x09, 0xF7})) << "it lacks its mode";
    EXPECT_EQ(sounds(8, 69), 0.25);
}

// A second drum part, as GS songs set one up, stays a drum part through a reset of its controllers: there is
// no drum 60 in the bank, and its program's tone would play that note.
TEST_F(Synth, AGsDrumPartKeepsItsDrumsWhenItsControllersAreReset) {
    gs({0x40, 0x1A, 0x15}, {2});
    send({{0xBA, 121, 0}, {0x9A, 60, 127}});
    EXPECT_EQ(settled().left.peak(), 0);
}

// A drum sounds its patch's first sample, whatever the note's frequency would pick, and stands where the
// patch or its line puts it: the drum channel's own pan, here hard left, does not move it.
TEST_F(Synth, ADrumSoundsItsFirstSampleAtItsOwnPan) {
    const struct {
        u8 panning;
        const char* options;
        double left, right;
    } cases[] = {
        {15, "", 0, 1}, {0, "", 1, 0}, {8, "", 0.922, 1}, {7, "", 1, 1}, {15, "pan=left", 1, 0},
    };
    for (const auto& [panning, options, left, right] : cases) {
        PatchSample first = sine_sample();
        first.high_frequency = 1000;  // covers no note that is played
        first.panning = panning;
        const PatchSample silent{.data = Bytes(8), .panning = panning};
        dir.put("drum.pat", patch_file({first, silent}));
        load_config(std::string("drumset 0\n69 drum ") + options);
        send({{0xB9, 10, 0}, {0x99, 69, 127}});
        const Recording heard = settled();
        const double loudest = std::max(heard.left.peak(), heard.right.peak());
        ASSERT_GT(loudest, 1000) << "the first sample is heard " << int{panning};
        EXPECT_NEAR(heard.left.peak() / loudest, left, 0.005) << int{panning} << options;
        EXPECT_NEAR(heard.right.peak() / loudest, right, 0.005) << int{panning} << options;
    }
}

// The sample is a ramp, so that each frame tells the position that it was read at.
TEST_F(Synth, LoopsAreWalkedRightlyAtAnyStep) {
    constexpr int kLength = 60;
    std::vector<s16> ramp;
    for (int i = 0; i <= kLength; ++i) {
        ramp.push_back(500 * i);
    }
    const auto forwards = [](double at) { return at <= 20 ? at : 10 + std::fmod(at - 10, 10); };
    const auto to_and_fro = [](double at) {
        return at <= 20 ? at : 20 - std::abs(std::fmod(at - 10, 20) - 10);
    };
    const auto once = [](double at) { return at <= kLength ? at : 0; };
    const struct {
        u8 modes;
        u32 loop_end;
        double (*position)(double);
    } cases[] = {{kModeLooping, 20, forwards},
                 {kModeLooping | kModeBidirectional, 20, to_and_fro},
                 {0, 20, once},
                 {kModeLooping, 10, once},
                 {kModeLooping | kModeBidirectional, 5, once}};
    for (const auto& [modes, loop_end, position] : cases) {
        for (const u8 note : {57, 76, 115, 126}) {
            load_patch(
                patch_file({{pcm16_bytes(ramp), static_cast<u8>(kMode16Bit | modes), 20, 2 * loop_end}}));
            send({{0x90, note, 127}});
            const double step = synth->voices[0].increment / 4096.0;
            const double scale = 500 * synth->voices[0].left_level / 8192.0;
            const std::vector<s16> heard = render(120, 7).left.samples;
            for (std::size_t i = 0; i < heard.size(); ++i) {
                const double at = i * step;
                const bool on_seam = modes == kModeLooping && std::fmod(at, 10) == 0;
                if (!on_seam && std::abs(at - kLength - 0.5) > 0.5) {
                    ASSERT_NEAR(heard[i] / scale, position(at), 0.02)
                        << int{modes} << " " << int{note} << " " << i;
                }
            }
        }
    }
}

// A loop played against the same cycles written out at length: where the loop turns must not be heard, also
// when it ends at the sample's last value. A bidirectional loop that turns on the last value has nothing to
// compare with, but must not jump either.
TEST_F(Synth, ALoopSoundsAsItsCyclesWrittenOut) {
    constexpr int kCycle = 100;
    // It starts and ends at its peak, so that a turn that touches anything else shows.
    std::vector<s16> cycle = sine_wave(441, 20000, 44100, kCycle);
    std::ranges::rotate(cycle, cycle.begin() + kCycle / 4);
    std::vector<s16> cycles;
    for (int i = 0; i < 300; ++i) {
        cycles.insert(cycles.end(), cycle.begin(), cycle.end());
    }
    const std::vector<s16> half(cycle.begin(), cycle.begin() + kCycle / 2);
    std::vector<s16> held(30000, 9000);
    held[0] = 1000;
    const struct {
        const char* what;
        std::vector<s16> looped;
        u8 modes;
        u32 loop_start, loop_end;
        std::vector<s16> written_out;  // none: no jump larger than the wave's own steps
    } cases[] = {
        {"a loop with a sample after it",
         {cycles.begin(), cycles.begin() + kCycle + 1},
         kModeLooping,
         0,
         kCycle,
         cycles},
        {"a loop that ends at the last sample", cycle, kModeLooping, 0, kCycle, cycles},
        {"a loop of one sample at the end", {1000, 9000, 9000}, kModeLooping, 2, 3, held},
        {"a bidirectional loop that turns on the last sample",
         half,
         kModeLooping | kModeBidirectional,
         0,
         kCycle / 2,
         {}},
    };
    for (const auto& [what, looped, modes, loop_start, loop_end, written_out] : cases) {
        SCOPED_TRACE(what);
        std::vector<std::vector<s16>> heard;
        for (const auto& [values, loop] : {std::pair{looped, true}, {written_out, false}}) {
            if (values.empty()) {
                continue;
            }
            // Given an amp, neither is normalised.
            load_patch(patch_file({{.data = pcm16_bytes(values),
                                    .modes = static_cast<u8>(kMode16Bit | (loop ? modes : 0)),
                                    .loop_start = 2 * loop_start,
                                    .loop_end = 2 * loop_end,
                                    .root_frequency = 441'000}}),
                       "amp=100");
            send({{0x90, 69, 127}});
            heard.push_back(render(20000).left.samples);
        }
        int worst = 0;
        for (std::size_t i = heard.size() == 2 ? 0 : 1; i < heard[0].size(); ++i) {
            worst = std::max(worst, std::abs(heard.size() == 2 ? heard[0][i] - heard[1][i]
                                                               : heard[0][i] - heard[0][i - 1]));
        }
        // Against the wave's steepest step between two frames, in its own right.
        const double steepest = 2 * std::numbers::pi / kCycle * *std::ranges::max_element(heard[0]);
        EXPECT_LE(worst, heard.size() == 2 ? 2 : steepest * 1.05) << *std::ranges::max_element(heard[0]);
    }
}

TEST_F(Synth, ALoopWithoutAnEnvelopePlaysOutAfterTheRelease) {
    load_patch(patch_file({sine_sample()}), "strip=env");
    send({{0x90, 69, 127}});
    EXPECT_NEAR(render(44100 * 5 / 2).left.duration(), 2.5, 0.001);
    send({{0x80, 69, 0}});
    EXPECT_NEAR(render(44100).left.duration(), 0.5, 0.001);
}

TEST_F(Synth, TheEnvelopeRisesFallsHoldsAndEndsWhateverTheBlocks) {
    // A rate of 90h moves 16 x 8 x 352 of the 2^24 in every 22 frames.
    constexpr double kSecondsPerOffset = 65536.0 / (16 * 8 * 352) * 22 / 44100;
    const PatchSample steady{.data = Bytes(100, 0x7F),
                             .modes = kModeLooping | kModeEnvelope,
                             .loop_end = 50,
                             .envelope_rates = {0x90, 0x90, 0x90, 0x90, 0x90, 0x90},
                             .envelope_offsets = {254, 254, 190, 126, 126, 0}};
    dir.put("sine.pat", patch_file({steady}));
    for (const u32 rate : {11025, 44100}) {
        load(rate);
        send({{0x90, 69, 127}});
        const Signal held = render(rate).left;
        const auto decibels_at = [&](double offsets) {
            return 20 * std::log10(1.0 * held.samples[offsets * kSecondsPerOffset * rate] / held.peak());
        };
        EXPECT_NEAR(decibels_at(127), -12, 0.5);
        EXPECT_NEAR(decibels_at(254), 0, 0.5);
        EXPECT_NEAR(decibels_at(254 + 64), -6, 0.5);
        EXPECT_NEAR(decibels_at(1000), -6, 0.2);
        // The release keeps the level that the note had, though the volume falls to nothing meanwhile.
        send({{0x80, 69, 0}, {0xB0, 7, 0}});
        EXPECT_NEAR(render(rate).left.duration(), 190 * kSecondsPerOffset, 0.005);
        send({{0xB0, 7, 90}, {0x90, 69, 127}});
        EXPECT_TRUE(render(rate, 1).left.samples == held.samples);
    }
}

TEST_F(Synth, ASilencedVoiceFadesOver20Frames) {
    load_patch(patch_file({{.data = Bytes(100, 0x7F), .modes = 0}}));
    send({{0xB0, 10, 31}, {0x90, 69, 127}});
    const double level = render(1).left.peak();
    send({{0xB0, 120, 0}});
    const Recording heard = render(30);
    for (int i = 0; i < 30; ++i) {
        EXPECT_NEAR(heard.left.samples[i] / level, std::max(19 - i, 0) / 20.0, 0.002);
        EXPECT_NEAR(heard.right.samples[i] / level, std::max(19 - i, 0) / 40.0, 0.002);
    }
}

// However loud its patch and channel, one voice is at most its sample: 7F7Fh, less the last of 8192 steps.
TEST_F(Synth, ManyLoudVoicesClipAndDoNotWrapRound) {
    load_patch(patch_file({{.data = Bytes(100, 0x7F), .modes = 0}}), "amp=400");
    send({{0xB0, 7, 127}, {0x90, 0, 127}});
    EXPECT_THAT(render(2).left.samples, ElementsAre(32635, 32635));
    for (u8 note = 1; note < 12; ++note) {
        send({{0x90, note, 127}});
    }
    EXPECT_THAT(render(2).left.samples, ElementsAre(32767, 32767));
}

}  // namespace
}  // namespace mge::test
