// The FM and PSG sections as a guest programs them, against models in floating point.

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <numeric>
#include <tuple>
#include <vector>

#include "sound/generators/psg.h"
#include "sound/sound_rig.h"

namespace mge::test {
namespace {

constexpr double kTurn = 2 * std::numbers::pi;

// The peak of one operator at the default volume; its total level counts down from there in 0.75 dB.
constexpr double kFmFullLevel = 9392;
// The PSG's at volume 15.
constexpr int kPsgFullLevel = 3072;

double from_decibels(double decibels) {
    return std::pow(10, decibels / 20);
}

TEST(Opn, ConcertPitchSoundsAtEveryRateAndClock) {
    SoundRig rig;
    for (const u16 rate : kAllRates) {
        SCOPED_TRACE(rate);
        machine_config.base_clock = rate == 22050 ? kBaseClock2MHz : kBaseClock2_5MHz;
        rig.install(Board::Board26, rate);
        const Recording fm = rig.hear_after(PortScript().fm_tone(kOpn, 0));
        expect_tone(fm, Side::Both, kFmToneHz, 0.06);
        EXPECT_NEAR(fm.left.level_at(kFmToneHz), kFmFullLevel, 100);

        const Recording psg = rig.hear_after(PortScript().regs(kOpn, {{0x40, 0x7F}}).psg_tone(kOpn, 0));
        expect_tone(psg, Side::Both, kPsgToneHz, 0.1);
        EXPECT_EQ(psg.left.peak(), kPsgFullLevel);
    }
}

struct Operator {
    int reg;  // its offset among the registers
    int multiple;
    int total_level;
};
constexpr Operator kOperators[] = {{0, 1, 30}, {8, 2, 34}, {4, 3, 36}, {12, 5, 28}};

// One operator at full level swings the phase of another by this many turns.
constexpr double kFullModulation = 3.669;

Signal model_algorithm(int algorithm, int feedback) {
    Signal model{55614, {}};
    double last = 0;
    for (int i = 0; i < 20000; ++i) {
        const auto op = [i](int n, double input) {
            const Operator& o = kOperators[n - 1];
            return from_decibels(-0.75 * o.total_level) *
                   std::sin(kTurn * (kFmToneHz * o.multiple * i / 55614 + kFullModulation * input));
        };
        const double before = std::exchange(last, op(1, feedback == 0 ? 0 : std::ldexp(last, feedback - 8)));
        const double s1 = feedback == 0 ? last : (last + before) / 2;
        const double outputs[] = {
            op(4, op(3, op(2, s1))),         op(4, op(3, s1 + op(2, 0))),
            op(4, s1 + op(3, op(2, 0))),     op(4, op(2, s1) + op(3, 0)),
            op(2, s1) + op(4, op(3, 0)),     op(2, s1) + op(3, s1) + op(4, s1),
            op(2, s1) + op(3, 0) + op(4, 0), s1 + op(2, 0) + op(3, 0) + op(4, 0),
        };
        model.samples.push_back(std::lround(kFmFullLevel * outputs[algorithm]));
    }
    return model;
}

// Sets all four operators of channel 2 up as kOperators, and keys them on.
PortScript four_operators(int algorithm_and_feedback) {
    PortScript script;
    script.regs(kOpn, {{0xB2, algorithm_and_feedback}, {0xA6, 0x24}, {0xA2, 0x0E}});
    for (const auto& [reg, multiple, total_level] : kOperators) {
        script.regs(kOpn, {{0x32 + reg, multiple},
                           {0x42 + reg, total_level},
                           {0x52 + reg, 0x1F},
                           {0x62 + reg, 0},
                           {0x72 + reg, 0}});
    }
    return script;
}

TEST(Opn, EveryAlgorithmAndTheFeedbackGiveTheirSpectrum) {
    SoundRig rig;
    const std::pair<int, int> cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0},
                                         {5, 0}, {6, 0}, {7, 0}, {7, 7}, {4, 6}};
    for (const auto& [algorithm, feedback] : cases) {
        rig.install(Board::Board26);
        const Signal heard =
            rig.hear_after(four_operators(feedback << 3 | algorithm).regs(kOpn, {{0x28, 0xF2}})).left;
        const Signal model = model_algorithm(algorithm, feedback);
        for (int harmonic = 1; harmonic <= 9; ++harmonic) {
            const double hz = harmonic * kFmToneHz;
            EXPECT_NEAR(heard.level_at(hz), model.level_at(hz), 25)
                << "algorithm " << algorithm << ", feedback " << feedback << ", harmonic " << harmonic;
        }
    }
}

TEST(Opn, ChannelThreeModeTunesEachOperatorByItself) {
    SoundRig rig;
    rig.install(Board::Board26);
    PortScript script = four_operators(7);
    // Blocks 1, 2 and 3, where the channel itself is in block 4.
    script.regs(
        kOpn,
        {{0x27, 0x40}, {0xAD, 0x0C}, {0xA9, 0x0E}, {0xAE, 0x14}, {0xAA, 0x0E}, {0xAC, 0x1C}, {0xA8, 0x0E}});
    script.regs(kOpn, {{0xA6, 0x3C}, {0x28, 0xF2}});  // a high half by itself changes nothing
    const Signal heard = rig.hear_after(script).left;
    for (int n = 0; n < 4; ++n) {
        const double hz = std::ldexp(kFmToneHz, n - 3) * kOperators[n].multiple;
        const double level = kFmFullLevel * from_decibels(-0.75 * kOperators[n].total_level);
        EXPECT_NEAR(heard.level_at(hz), level, level / 20) << "operator " << n + 1;
    }
}

// Only operator 1 is keyed, with its own pitch three octaves below the channel's. Switching the mode on or
// off retunes it at once, with no write to the frequencies after. Every board's chip has the mode, the
// PC-9801-118's too: drivers give the third channel's operators parts of their own on all of them.
TEST(Opn, ChannelThreeModeActsAsItIsSwitched) {
    SoundRig rig;
    for (const Board board : {Board::Board26, Board::Board86, Board::Board118, Board::Speak}) {
        for (const auto& [mode_last, hz] : {std::pair{0x00, kFmToneHz}, {0x40, kFmToneHz / 8}}) {
            rig.install(board);
            PortScript script;
            script.regs(kOpn,
                        {{0xB2, 7}, {0x32, 1}, {0x42, 0}, {0x52, 0x1F}, {0x62, 0}, {0x72, 0}, {0x82, 0x0F}});
            script.regs(kOpn,
                        {{0x27, 0x40 - mode_last}, {0xAD, 0x0C}, {0xA9, 0x0E}, {0xA6, 0x24}, {0xA2, 0x0E}});
            script.regs(kOpn, {{0x27, mode_last}, {0x28, 0x12}});
            EXPECT_NEAR(rig.hear_after(script).left.pitch(), hz, 1)
                << "board " << static_cast<int>(board) << ", mode " << mode_last;
        }
    }
}

// Operator 1 keyed alone, where the algorithm only lets it modulate: nothing is heard, until a new algorithm
// makes it a carrier, with no key stroke after. By then every channel had fallen silent.
TEST(Opn, AnOperatorKeptKeyedSoundsOnceTheAlgorithmLetsItBeHeard) {
    SoundRig rig;
    rig.install(Board::Board26);
    PortScript unheard;
    unheard.fm_tone(kOpn, 0).regs(kOpn, {{0xB0, 0x00}});
    EXPECT_LT(rig.hear_after(unheard).left.peak(), 10);
    expect_tone(rig.hear_after(PortScript().regs(kOpn, {{0xB0, 0x07}})), Side::Both, kFmToneHz, 0.06);
}

TEST(Opn, DetuneMovesThePitchEitherWay) {
    SoundRig rig;
    // At this key code the chip's table has 9 for the widest detune, in steps of some 0.055 Hz.
    for (const auto& [detune, hz] : {std::pair{0x31, 0.53}, {0x71, -0.53}}) {
        rig.install(Board::Board26);
        const PortScript script = PortScript().fm_tone(kOpn, 0).regs(kOpn, {{0x30, detune}});
        EXPECT_NEAR(rig.hear_after(script).left.pitch(), kFmToneHz + hz, 0.08);
    }
}

// How far the pitch of a sung tone swings, from its lowest to its highest over 30 ms windows, in cents.
double pitch_swing_cents(const Signal& sung) {
    double lowest = 1e9;
    double highest = 0;
    for (double t = 0; t + 0.03 <= sung.seconds(); t += 0.01) {
        const double hz = sung.part(t, t + 0.03).pitch();
        lowest = std::min(lowest, hz);
        highest = std::max(highest, hz);
    }
    return 1200 * std::log2(highest / lowest);
}

// The OPNA's LFO at its slowest, 3.98 Hz, at every output rate: with AMS 3 the tone's level swings by up to
// 11.8 dB at that rate, and with PMS 7 its pitch by 80 cents either way.
TEST(Opn, TheLfoSwaysLevelAndPitchAtItsRateAtEveryOutputRate) {
    SoundRig rig;
    constexpr double kLfoHz = 3.98;
    constexpr double kWindow = 0.005;
    for (const u16 rate : kAllRates) {
        SCOPED_TRACE(rate);
        rig.install(Board::Board86, rate);
        const PortScript tremolo =
            PortScript().fm_tone(kOpn, 0).regs(kOpn, {{0x60, 0x80}, {0xB4, 0xF0}, {0x22, 0x08}});
        const Signal heard = rig.hear_after(tremolo, 2.0).left;
        // The level window by window, and the strongest rate of its swing.
        std::vector<double> levels;
        for (double t = 0; t + kWindow <= heard.seconds(); t += kWindow) {
            levels.push_back(heard.part(t, t + kWindow).rms());
        }
        const double mean =
            std::accumulate(levels.begin(), levels.end(), 0.0) / static_cast<double>(levels.size());
        double strongest = 0;
        double swing_hz = 0;
        for (double hz = 1; hz <= 10; hz += 0.02) {
            std::complex<double> sum;
            for (std::size_t i = 0; i < levels.size(); ++i) {
                sum += (levels[i] - mean) * std::polar(1.0, -kTurn * hz * static_cast<double>(i) * kWindow);
            }
            if (std::abs(sum) > strongest) {
                strongest = std::abs(sum);
                swing_hz = hz;
            }
        }
        EXPECT_NEAR(swing_hz, kLfoHz, 0.1);
        const auto [low, high] = std::ranges::minmax(levels);
        EXPECT_NEAR(20 * std::log10(high / low), 11.25, 1.5);

        rig.install(Board::Board86, rate);
        const PortScript vibrato = PortScript().fm_tone(kOpn, 0).regs(kOpn, {{0xB4, 0xC7}, {0x22, 0x08}});
        const Signal sung = rig.hear_after(vibrato, 1.0).left;
        EXPECT_NEAR(pitch_swing_cents(sung), 160, 40);
    }
}

// The 26K beside an 86 has no LFO: a driver that gives its channels the same pan and sensitivity byte as the
// 86's keeps them steady while the 86's LFO sways its own, at 80 cents either way.
TEST(Opn, ThePairsLfoSwaysOnlyThe86sChannels) {
    SoundRig rig;
    constexpr Port k26Side = 0x088;
    for (const auto& [port, cents] : {std::pair{k26Side, 0.0}, {kOpn, 160.0}}) {
        SCOPED_TRACE(port);
        rig.install(Board::Board26And86);
        const PortScript vibrato =
            PortScript().regs(kOpn, {{0x22, 0x08}}).fm_tone(port, 0).regs(port, {{0xB4, 0xC7}});
        const Signal sung = rig.hear_after(vibrato, 1.0).left;
        EXPECT_NEAR(pitch_swing_cents(sung), cents, 40);
    }
}

// The 26K's chip has three channels and no bank bit in its key register: a driver that keys a fourth channel
// on it keys nothing, and least of all the 86's first channel beside it.
TEST(Opn, ThePairs26KKeysNoneOfThe86sChannels) {
    SoundRig rig;
    constexpr Port k26Side = 0x088;
    for (const auto& [port, key, heard] : {std::tuple{k26Side, 0x14, false}, {kOpn, 0x10, true}}) {
        SCOPED_TRACE(port);
        rig.install(Board::Board26And86);
        (void)rig.hear_after(PortScript().fm_tone(kOpn, 0).regs(kOpn, {{0x28, 0x00}}), 0.2);
        const int peak = rig.hear_after(PortScript().regs(port, {{0x28, key}}), 0.2).left.peak();
        if (heard) {
            EXPECT_GT(peak, kFmFullLevel / 4);
        } else {
            EXPECT_EQ(peak, 0);
        }
    }
}

// Its fastest speeds, 48.1 and 72.2 Hz, at every output rate: the tremolo puts its sidebands that far from
// the tone.
TEST(Opn, TheLfoKeepsItsFastSpeedsAtEveryOutputRate) {
    SoundRig rig;
    for (const auto& [speed, lfo_hz] : {std::pair{6, 48.1}, {7, 72.2}}) {
        for (const u16 rate : kAllRates) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, speed " + std::to_string(speed));
            rig.install(Board::Board86, rate);
            const PortScript tremolo =
                PortScript().fm_tone(kOpn, 0).regs(kOpn, {{0x60, 0x80}, {0xB4, 0xF0}, {0x22, 0x08 | speed}});
            const Signal heard = rig.hear_after(tremolo, 1.0).left;
            double strongest = 0;
            double sideband = 0;
            for (double hz = 30; hz <= 120; hz += 0.25) {
                if (const double level = heard.level_at(kFmToneHz + hz); level > strongest) {
                    strongest = level;
                    sideband = hz;
                }
            }
            EXPECT_NEAR(sideband, lfo_hz, 1.0);
        }
    }
}

TEST(Opn, TheEnvelopeRisesDecaysHoldsAndIsReleased) {
    SoundRig rig;
    const auto decibels = [](const Signal& signal, double at) {
        return 20 * std::log10(signal.part(at - 0.005, at + 0.005).level_at(kFmToneHz) / kFmFullLevel);
    };
    for (const u16 rate : kAllRates) {
        SCOPED_TRACE(rate);
        rig.install(Board::Board26, rate);
        // With key scaling the rates are 26 and 32: an attack of 0.13 s, then 96 dB in 0.69 s down to -15 dB.
        PortScript note;
        note.fm_tone(kOpn, 0).regs(kOpn, {{0x80, 0xFF}, {0x28, 0}, {0x80, 0xFF}});
        note.regs(kOpn, {{0x50, 0x0C}, {0x60, 0x0F}, {0x80, 0x57}, {0x28, 0x10}});
        const Signal held = rig.hear(note, 0.5).left;
        EXPECT_LT(decibels(held, 0.015), -20);
        EXPECT_NEAR(decibels(held, 0.11), 0, 0.5);
        EXPECT_NEAR(decibels(held, 0.205), -10, 1);
        EXPECT_NEAR(decibels(held, 0.45), -15, 0.5);

        // A second key-on does not start it again.
        EXPECT_NEAR(decibels(rig.hear(PortScript().regs(kOpn, {{0x28, 0x10}}), 0.2).left, 0.11), -15, 0.5);
        const Signal released = rig.hear(PortScript().regs(kOpn, {{0x28, 0}}), 0.7).left;
        EXPECT_NEAR(decibels(released, 0.1), -29, 1);
        EXPECT_EQ(released.part(0.6, 0.7).peak(), 0);
    }
}

// A new sustain level written while the note decays: one above where the decay stands holds the note there
// at once, and does not bring it back loud when the decay reaches its old end; one below lets the decay run
// on to it. At these rates the decay falls some 104 dB a second.
TEST(Opn, ASustainLevelWrittenDuringTheDecayTakesEffectWhereTheDecayStands) {
    SoundRig rig;
    const auto decibels = [](const Signal& signal, double at) {
        return 20 * std::log10(signal.part(at - 0.005, at + 0.005).level_at(kFmToneHz) / kFmFullLevel);
    };
    struct Case {
        int first_level;  // register 80h before the key-on, and after 0.3 s of decay
        int second_level;
        double at_write;  // dB
        double after;     // 0.3 s after the write
    };
    for (const auto& [first_level, second_level, at_write, after] :
         {Case{0xF0, 0x00, -31, -31}, Case{0xF0, 0x30, -31, -31}, Case{0xC0, 0xF0, -31, -62}}) {
        SCOPED_TRACE(second_level);
        rig.install(Board::Board26);
        PortScript note;
        note.fm_tone(kOpn, 0).regs(kOpn, {{0x80, 0xFF}, {0x28, 0}, {0x80, 0xFF}});
        note.regs(kOpn, {{0x60, 0x0E}, {0x80, first_level}, {0x28, 0x10}});
        EXPECT_NEAR(decibels(rig.hear(note, 0.3).left, 0.295), at_write, 1.5);
        const Signal heard = rig.hear(PortScript().regs(kOpn, {{0x80, second_level}}), 0.8).left;
        EXPECT_NEAR(decibels(heard, 0.3), after, 1.5);
        EXPECT_LT(heard.peak(), kFmFullLevel * from_decibels(at_write + 1.5));
    }
}

// A key-on finds the envelope where the key-off left it, and the attack starts from there: a note keyed off
// and on again at once, as drivers retrigger one, stays loud, and one keyed again half released rises from
// its level, where the attack from silence takes some 15 ms at this rate.
TEST(Opn, AKeyOnAttacksFromTheLevelTheReleaseLeft) {
    SoundRig rig;
    for (const auto& [release_rate, released_for] : {std::pair{0x0F, 0.0}, {0x08, 0.06}}) {
        SCOPED_TRACE(released_for);
        rig.install(Board::Board26);
        PortScript held = PortScript().fm_tone(kOpn, 0).regs(kOpn, {{0x50, 0x10}, {0x80, release_rate}});
        rig.hear_after(held, 0.1);
        PortScript again;
        int left_at = kFmFullLevel;
        if (released_for > 0) {
            const Signal released =
                rig.hear_after(PortScript().regs(kOpn, {{0x28, 0x00}}), released_for).left;
            left_at = released.part(released_for - 0.005, released_for).peak();
            EXPECT_LT(left_at, kFmFullLevel / 2);
        } else {
            again.regs(kOpn, {{0x28, 0x00}});
        }
        const Signal heard = rig.hear(again.regs(kOpn, {{0x28, 0x10}}), 0.03).left;
        for (double at = 0.0025; at < 0.02; at += 0.0025) {
            EXPECT_GT(heard.part(at, at + 0.0025).peak(), left_at * 0.8) << at;
        }
    }
}

// A modulator with a slow release outlasts its carrier's quick one. Seconds later, when the chip has long
// released it, the next note's modulator swells up from silence at its slow attack: the note starts as a
// bare sine and gains its overtones over some 0.1 s, where it would otherwise start at the old brightness.
TEST(Opn, AModulatorReleasedWhileItsCarrierWasSilentAttacksFromSilence) {
    SoundRig rig;
    rig.install(Board::Board26);
    constexpr double kThirdHarmonic = 3 * kFmToneHz;
    // Algorithm 4, with operator 1 modulating the heard operator 2 at the same pitch; 3 and 4 are not keyed.
    PortScript voice;
    voice.regs(kOpn, {{0xB0, 0x04}, {0xA4, 0x24}, {0xA0, 0x0E}});
    voice.regs(kOpn, {{0x30, 1}, {0x40, 0x10}, {0x50, 0x1F}, {0x60, 0}, {0x70, 0}, {0x80, 0x05}});
    voice.regs(kOpn, {{0x38, 1}, {0x48, 0x00}, {0x58, 0x1F}, {0x68, 0}, {0x78, 0}, {0x88, 0x0F}});
    const double bright = rig.hear_after(voice.regs(kOpn, {{0x28, 0x30}}), 0.1).left.level_at(kThirdHarmonic);
    ASSERT_GT(bright, kFmFullLevel / 4);
    rig.hear_after(PortScript().regs(kOpn, {{0x28, 0x00}}), 3.0);
    const Signal again = rig.hear(PortScript().regs(kOpn, {{0x50, 0x0A}, {0x28, 0x30}}), 0.25).left;
    EXPECT_LT(again.part(0, 0.02).level_at(kThirdHarmonic), bright / 20);
    EXPECT_GT(again.part(0, 0.02).level_at(kFmToneHz), kFmFullLevel * 0.9);
    EXPECT_NEAR(again.part(0.2, 0.25).level_at(kThirdHarmonic), bright, bright / 10);
}

TEST(Opn, TwelveChannelsAtFullLevelClipAndDoNotWrap) {
    SoundRig rig;
    machine_config.fm_volume = 255;
    rig.install(Board::Spark);
    PortScript script;
    for (const Port bank : {kOpn, kOpnBank1, Port{0x588}, Port{0x58C}}) {
        for (int reg = 0; reg < 16; ++reg) {
            script.regs(bank, {{0x30 + reg, 1}, {0x40 + reg, 0}, {0x60 + reg, 0}, {0x70 + reg, 0}});
        }
        for (int c = 0; c < 3; ++c) {
            script.regs(bank, {{0xB0 + c, 7}, {0xA4 + c, 0x04}, {0xA0 + c, 0x0E}});
        }
    }
    for (const int key : {0xF0, 0xF1, 0xF2, 0xF4, 0xF5, 0xF6}) {
        script.regs(kOpn, {{0x28, key}}).regs(0x588, {{0x28, key}});
    }
    const Recording heard = rig.hear_after(script);
    expect_tone(heard, Side::Both, kFmToneHz / 16);
    EXPECT_GT(heard.left.rms(), 32000);
}

// The SSG's volume setting is its own: doubled, it doubles the SSG and no other part.
TEST(Opn, ThePsgFollowsItsOwnVolumeSetting) {
    SoundRig rig;
    machine_config.psg_volume = 128;
    rig.install(Board::Board26);
    EXPECT_EQ(rig.hear(PortScript().psg_tone(kOpn, 1), 0.1).left.part(0.05, 0.1).peak(), 2 * kPsgFullLevel);
}

TEST(Opn, ThePsgEnvelopeHasItsSixteenShapes) {
    // Loud or quiet at the start and the end of the first pass, and of the second.
    const char* const shapes[] = {"#___", "#___", "#___", "#___", "_#__", "_#__", "_#__", "_#__",
                                  "#_#_", "#___", "#__#", "#_##", "_#_#", "_###", "_##_", "_#__"};
    SoundRig rig;
    rig.install(Board::Board26);
    for (int shape = 0; shape < 16; ++shape) {
        // A step of 1250 counts is 10 ms.
        PortScript script;
        script.psg_tone(kOpn, 1).regs(kOpn, {{9, 0x10}, {11, 1250 & 0xFF}, {12, 1250 >> 8}, {13, shape}});
        const Signal heard = rig.hear(script, 0.32).left;
        std::string seen;
        for (const double at : {0.003, 0.153, 0.163, 0.313}) {
            const int peak = heard.part(at, at + 0.005).peak();
            seen += peak == kPsgFullLevel ? '#' : (peak == 0 ? '_' : '?');
        }
        EXPECT_EQ(seen, shapes[shape]) << shape;
    }
}

TEST(Opn, ThePsgMixesNoiseAndPlaysBareVolumesAsPulses) {
    SoundRig rig;
    rig.install(Board::Board26);
    // A new random level 125000 / 31 times a second goes upwards a quarter of the time.
    const Signal noise = rig.hear_after(PortScript().psg_tone(kOpn, 0).regs(kOpn, {{6, 31}, {7, 0xB7}})).left;
    EXPECT_NEAR(noise.pitch(), 125000.0 / 31 / 4, 100);
    EXPECT_LT(noise.level_at(kPsgToneHz), 400);

    // With the tone as well, the noise is heard in its low halves.
    const Signal both = rig.hear_after(PortScript().regs(kOpn, {{7, 0xB6}})).left;
    EXPECT_NEAR(both.level_at(kPsgToneHz), kPsgFullLevel * 2 / std::numbers::pi, 200);

    PortScript().regs(kOpn, {{7, 0xBF}}).run(rig);
    const Signal pulse = rig.hear(PortScript().regs(kOpn, {{8, 13}}), 0.1).left;
    EXPECT_NEAR(pulse.peak(), kPsgFullLevel * from_decibels(-6), 20);
    EXPECT_DOUBLE_EQ(pulse.duration(), 8.0 / 44100);
}

// The noise draws a new value 125000 / period times a second, but no more often than each of the eight
// sub-steps of an output frame: at 11025 Hz the shortest periods draw at every sub-step.
TEST(Opn, ThePsgsNoiseFollowsItsPeriodAtEveryRate) {
    SoundRig rig;
    for (const u16 rate : kAllRates) {
        rig.install(Board::Board26, rate);
        for (const int period : {1, 2, 3, 31}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, period " << period);
            PortScript().regs(kOpn, {{6, period}}).run(rig);
            const double draws_per_substep = psg_chips[0].noise_step / 4294967296.0;
            EXPECT_NEAR(draws_per_substep, std::min(1.0, 125000.0 / period / (8.0 * rate)), 0.01);
        }
    }
}

// The noise is the same after a reset whatever the noise played before it: its generator starts afresh.
TEST(Opn, AFreshMachineKeepsNothingOfThePsgsNoiseBefore) {
    SoundRig rig;
    const auto noise_after_start = [&rig] {
        rig.install(Board::Board26);
        return rig.hear_after(PortScript().psg_tone(kOpn, 0).regs(kOpn, {{6, 1}, {7, 0xB7}}), 0.2)
            .left.samples;
    };
    const auto first = noise_after_start();
    for (const double seconds : {0.0137, 0.1711}) {
        static_cast<void>(record_audio(rig, seconds));
        EXPECT_TRUE(noise_after_start() == first) << seconds;
    }
}

// A repeating envelope is a waveform of its own: a sawtooth of 16 steps of the envelope period. It sounds
// through a channel with nothing else enabled, whose output then follows the envelope's level alone, and
// through a tone too short to hear.
TEST(Opn, ThePsgEnvelopeSoundsAsAWaveAtItsOwnPitch) {
    SoundRig rig;
    for (const u16 rate : kAllRates) {
        rig.install(Board::Board26, rate);
        for (const int period : {17, 40, 125}) {
            const double hz = 125000.0 / (16 * period);
            SCOPED_TRACE(testing::Message() << rate << " Hz, envelope period " << period);
            const Signal bare =
                rig.hear_after(
                       PortScript().regs(kOpn, {{7, 0xBF}, {8, 0x10}, {11, period}, {12, 0}, {13, 0x0C}}))
                    .left;
            EXPECT_NEAR(bare.pitch(), hz, hz * 0.01);
            EXPECT_GT(bare.level_at(hz), kPsgFullLevel / 8);

            const Signal buzz =
                rig.hear_after(PortScript().regs(kOpn, {{0, 1}, {1, 0}, {7, 0xBE}, {8, 0x10}, {13, 0x0C}}))
                    .left;
            EXPECT_NEAR(buzz.pitch(), hz, hz * 0.01);
        }
    }
}

// A tone under a repeating envelope is the tone times the envelope. The tone's counter runs on through the
// envelope's silent steps, so a tone of four periods to the envelope's cycle keeps its pitch and sounds only
// at multiples of the envelope's frequency. Were it to stand through them it would lose a sixteenth of its
// pitch.
TEST(Opn, APsgToneKeepsItsPitchThroughTheSilentStepsOfItsEnvelope) {
    SoundRig rig;
    rig.install(Board::Board26);
    constexpr double kToneHz = 125000.0 / 100;
    for (const int shape : {0x08, 0x0A, 0x0C, 0x0E}) {
        SCOPED_TRACE(shape);
        const Signal heard =
            rig
                .hear_after(PortScript().regs(
                    kOpn, {{0, 100}, {1, 0}, {7, 0xBE}, {8, 0x10}, {11, 25}, {12, 0}, {13, shape}}))
                .left;
        EXPECT_GT(heard.level_at(kToneHz), kPsgFullLevel / 8);
        EXPECT_LT(heard.level_at(kToneHz * 15 / 16), kPsgFullLevel / 100);
    }
}

// Like the tone's, the envelope's counter runs on when its period is written: a period shorter than the time
// the present step has already lasted ends that step at once, and the rest follow at the new period.
TEST(Opn, AShorterPsgEnvelopePeriodTakesEffectWithinTheStep) {
    SoundRig rig;
    rig.install(Board::Board26);
    // Steps of half a second; the first has begun.
    PortScript().psg_tone(kOpn, 0).regs(kOpn, {{8, 0x10}, {11, 0xFF}, {12, 0xFF}, {13, 0x09}}).run(rig);
    rig.run_seconds(0.01);
    // Steps of 0.8 ms: the fall ends 13 ms on.
    const Signal heard = rig.hear(PortScript().regs(kOpn, {{11, 100}, {12, 0}}), 0.05).left;
    EXPECT_GT(heard.part(0, 0.001).peak(), kPsgFullLevel / 2);
    EXPECT_EQ(heard.part(0.015, 0.05).peak(), 0);
}

}  // namespace
}  // namespace mge::test
