// Audio output into memory, for tests and benchmarks.

#include "platform/audio.h"

#include <mutex>
#include <utility>

#include "platform/memory/audio.h"

namespace mge::platform {

namespace {

// The default values stand for a closed output: a null on_done makes pull_audio_block do nothing,
// and the empty spans give a block of 0 frames.
struct Output {
    std::uint32_t rate = 0;
    std::array<AudioBuffer, 2> buffers;
    AudioBufferDone on_done = nullptr;
};

std::mutex output_lock;
Output output;
bool device_present = true;

}  // namespace

bool audio_open(std::uint32_t rate, std::array<AudioBuffer, 2> buffers, AudioBufferDone on_done) {
    const std::lock_guard lock(output_lock);
    if (device_present) {
        output = {rate, buffers, on_done};
    }
    return device_present;
}

void audio_close() {
    const std::lock_guard lock(output_lock);
    output = {};
}

namespace memory {

void set_audio_device_present(bool present) {
    device_present = present;
}

std::uint32_t audio_rate() {
    const std::lock_guard lock(output_lock);
    return output.rate;
}

std::size_t audio_block_frames() {
    const std::lock_guard lock(output_lock);
    // Left and right samples alternate, so a buffer of 2048 samples holds 1024 frames.
    return output.buffers[0].size() / 2;
}

void pull_audio_block(std::vector<std::int16_t>& samples) {
    // Held during the callback too, so audio_close waits for a running one to finish. The callback
    // must not open, close or query the output, since this mutex cannot be locked again by its
    // holder.
    const std::lock_guard lock(output_lock);
    if (output.on_done != nullptr) {
        auto& [next, other] = output.buffers;
        output.on_done(next);
        samples.insert(samples.end(), next.begin(), next.end());
        // Exchanges the two spans, not their samples, so successive calls refill the first buffer,
        // the second, then the first again.
        std::swap(next, other);
    }
}

}  // namespace memory

}  // namespace mge::platform
