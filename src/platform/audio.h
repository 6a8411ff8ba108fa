// Audio output: two buffers of 16-bit stereo, left sample first, played in turn for as long as it is open.

#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace mge::platform {

using AudioBuffer = std::span<std::int16_t>;

// Called on the audio thread with a buffer that has been played. It is played again after the other one.
using AudioBufferDone = void (*)(AudioBuffer buffer);

// False when no device can be opened. The buffers are not empty, and stay valid until audio_close.
bool audio_open(std::uint32_t rate, std::array<AudioBuffer, 2> buffers, AudioBufferDone on_done);

// When this returns, no call of on_done is running and none will follow.
void audio_close();

}  // namespace mge::platform
