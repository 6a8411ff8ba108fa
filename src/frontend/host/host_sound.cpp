// Plays the sound stream through the platform's audio output: two buffers, each refilled on the audio thread
// while the other one plays.

#include "frontend/host/host_sound.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "core/host.h"
#include "platform/audio.h"
#include "sound/stream/sound_stream.h"
#include "synth/midi_out.h"

namespace mge {

namespace {

constexpr u32 kShortestBufferMs = 50;
constexpr u32 kLongestBufferMs = 500;
constexpr u32 kChannels = 2;

// A bit for each MuteReason that holds.
using SoundMuteFlags = std::atomic<u32>;

struct HostSoundOut {
    SoundMuteFlags mute_flags = 0;
    std::mutex refilling;
    std::vector<s16> buffers;  // both; empty while the output is closed
};

HostSoundOut sound_out;

constexpr u32 bit_of(MuteReason reason) {
    return 1U << static_cast<u32>(reason);
}

void hostsnd_on_buffer_done(platform::AudioBuffer buffer) {
    const std::lock_guard lock(sound_out.refilling);
    const auto block = sound_out.mute_flags == 0 ? snd_lock_output() : std::span<const MixFrame>();
    if (block.empty()) {
        std::ranges::fill(buffer, 0);
    } else {
        pcm_pack_stereo16(buffer, block);
        snd_unlock_output(block);
    }
}

}  // namespace

// The output is opened by the stream, once the machine is created.
void hostsnd_init() {}

void hostsnd_term() {
    midicom_unload_module();
}

u32 hostsnd_open(u32 rate, u32 latency_ms) {
    if (!sound_out.buffers.empty()) {
        return 0;
    }
    sound_out.mute_flags = bit_of(MuteReason::Busy);
    const u32 frames = rate * std::clamp(latency_ms / 2, kShortestBufferMs, kLongestBufferMs) / 1000;
    const std::size_t samples = frames * kChannels;
    std::vector<s16> buffers(2 * samples);
    const std::span both(buffers);
    if (frames == 0 ||
        !platform::audio_open(rate, {both.first(samples), both.last(samples)}, hostsnd_on_buffer_done)) {
        return 0;
    }
    midicom_load_module(rate);
    sound_out.buffers = std::move(buffers);
    return frames;
}

void hostsnd_close() {
    platform::audio_close();
    sound_out.buffers = {};
}

// Waits for a refill that is under way.
void hostsnd_mute(MuteReason reason) {
    const std::lock_guard lock(sound_out.refilling);
    sound_out.mute_flags |= bit_of(reason);
}

void hostsnd_unmute(MuteReason reason) {
    sound_out.mute_flags &= ~bit_of(reason);
}

}  // namespace mge
