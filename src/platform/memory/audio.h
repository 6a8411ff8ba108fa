// The controls of the in-memory audio output. It plays nothing: a test takes the audio thread's part.

#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mge::platform::memory {

// Whether the next audio_open finds a device. There is one to begin with.
void set_audio_device_present(bool present);

// Both are 0 while the output is closed.
std::uint32_t audio_rate();
std::size_t audio_block_frames();

// Has the next buffer refilled and appends what was put in it; nothing while the output is closed. Any one
// thread may call it.
void pull_audio_block(std::vector<std::int16_t>& samples);

}  // namespace mge::platform::memory
