// The FM generator's tables, built once for the output rate.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "sound/generators/fm_internal.h"

namespace mge {

FmParams fm_params;
FmTables fm_tables;

namespace {

// The chip's own detune, by detune code 0-3 and key code. Codes 4-7 are their negatives.
constexpr std::array<std::array<u8, 32>, 4> kChipDetune{{
    {},
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 8, 8},
    {1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 16, 16, 16},
    {2, 2, 2, 2,  2,  3,  3,  3,  4,  4,  4,  5,  5,  6,  6,  7,
     8, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 20, 22, 22, 22, 22},
}};

void build_waves(FmTables& tables) {
    for (int i = 0; i < 256; ++i) {
        tables.sine[i] = static_cast<s32>(std::sin(i * (2 * std::numbers::pi / 256)) * 16383.0);
    }
    for (int i = 0; i < 128; ++i) {
        tables.level[i] = static_cast<s32>(16384.0 / std::pow(10.0, (128 - i) * 0.0375));
        tables.env_curve[i] = static_cast<s32>(std::pow((127 - i) / 128.0, 8) * 128);
        tables.env_curve[128 + i] = i;
    }
    tables.env_curve[256] = 128;
}

void build_detune(FmTables& tables, double ratio) {
    for (std::size_t code = 0; code < kChipDetune.size(); ++code) {
        for (std::size_t key = 0; key < kChipDetune[code].size(); ++key) {
            tables.detune[code][key] = static_cast<s32>(kChipDetune[code][key] * ratio * 0.5);
            tables.detune[code + 4][key] = -tables.detune[code][key];
        }
    }
}

// The speed doubles every four rates, with quarter steps between them. Rates 0-3 stand still.
void build_rates(FmTables& tables, double ratio) {
    constexpr double kSlowestAttack = 399128;
    constexpr double kSlowestDecay = 5514396;
    constexpr int kTopRate = 63;
    constexpr int kInstantAttack = 62;
    for (int index = 4; index < static_cast<int>(tables.attack_rate.size()); ++index) {
        const int rate = std::min(index, kTopRate);
        const int quarters = rate >= 60 ? 0 : rate & (rate < 8 ? 2 : 3);
        const double speed = std::ldexp(ratio * kEnvelopeFall * (1 + quarters / 4.0), rate / 4 - 1);
        tables.attack_rate[index] =
            rate >= kInstantAttack ? kEnvelopeFall - 1 : static_cast<u32>(speed / kSlowestAttack);
        tables.decay_rate[index] = static_cast<u32>(speed / kSlowestDecay);
    }
}

}  // namespace

void fm_init(u32 rate) {
    u32 halvings = 2;
    if (rate == 44100) {
        halvings = 0;
    } else if (rate == 22050) {
        halvings = 1;
    }
    fm_params.resample_step = kFmSampleLength;
    fm_params.rate_shift = kFmRateShiftAt44100 + halvings;
    // How much further the envelopes and the detune go in one internal sample than the tables' unit.
    const double ratio = 62399.25 / (55466 >> halvings);
    build_waves(fm_tables);
    build_detune(fm_tables, ratio);
    build_rates(fm_tables, ratio);
}

void fm_set_volume(u32 volume) {
    const SoundLock lock;
    fm_params.volume = static_cast<s32>(volume * 5 / 4);
}

}  // namespace mge
