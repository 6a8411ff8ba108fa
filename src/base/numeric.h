// Ranges, packed BCD, and the last step of the sound path.

#pragma once

#include <algorithm>
#include <span>

#include "base/types.h"

namespace mge {

// Both limits are inside.
constexpr bool is_between(s64 value, s64 low, s64 high) {
    return value >= low && value <= high;
}

// Values above 99 leave more than 9 in the high nibble.
constexpr u8 bcd_from_binary(u8 value) {
    return static_cast<u8>(value / 10 * 16 + value % 10);
}

// Any byte is accepted: FFh gives 165.
constexpr u8 bcd_to_binary(u8 bcd) {
    return static_cast<u8>((bcd >> 4) * 10 + (bcd & 0x0F));
}

// One frame of the mixing buffer: the sums of all sources.
struct MixFrame {
    s32 left;
    s32 right;
};

constexpr s16 pcm_saturate(s32 sample) {
    return static_cast<s16>(std::clamp(sample, -0x8000, 0x7FFF));
}

// Fills `destination` with left, right, left, ... for as many whole frames as both hold.
constexpr void pcm_pack_stereo16(std::span<s16> destination, std::span<const MixFrame> source) {
    const std::size_t frames = std::min(destination.size() / 2, source.size());
    for (std::size_t i = 0; i < frames; ++i) {
        destination[2 * i] = pcm_saturate(source[i].left);
        destination[2 * i + 1] = pcm_saturate(source[i].right);
    }
}

}  // namespace mge
