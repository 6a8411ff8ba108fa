// The mixing buffer, its sources, and the conversion of processor clocks to frames. See sound_stream.h.

#include "sound/stream/sound_stream.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <vector>

#include "core/cpu/cpu.h"
#include "core/host.h"
#include "core/settings/settings.h"
#include "sound/generators/beeper.h"

namespace mge {

SoundClock sound_clock;

namespace {

constexpr u32 kSlackMs = 100;
// The emulation runs ahead of the output by a frame or a batch of frames of the display, so what is left
// over after a block changes from block to block; the least of it over this time stands as a backlog.
constexpr u32 kBacklogWindowMs = 250;
constexpr u32 kBacklogWindowBlocks = 4;
// A backlog up to this is the emulation's lead, and is kept: up to four frames of the display, when the front
// end runs them in batches and then waits for real time.
constexpr u32 kLeadMs = 80;
// The output's device plays by a crystal of its own, a little fast or slow against the host's clock that
// paces the frames, so that the lead would creep up to the backlog that is dropped, cutting out what it
// holds, or down to none, where frames are made up and the awaited sources fall silent. Each window trims
// the pace by how far the least lead in it lies from this aim, a little more than the blocks' jitter, and by
// what those distances have come to, which settles on the device's own error.
constexpr s32 kAimedLeadMs = 10;
constexpr s32 kTrimPerMs = 100;  // parts per million for each millisecond off the aim
constexpr s32 kLongestTrim = 2000;

struct SoundSource {
    void* state;
    SoundStreamCallback callback;
    bool awaited;  // the guest sees its end of play, so it follows the processor's clock alone
};

struct SoundStream {
    std::vector<MixFrame> buffer;  // one block and the slack; empty when there is no stream
    u32 write_pos = 0;             // the first frame that is not rendered yet
    u32 buffer_frames = 0;         // in a block
    u32 extra_frames = 0;          // by which the emulation may run ahead of the block
    u32 list_end = 0;
    std::array<SoundSource, 16> entries{};
    u32 least_left_over = 0;  // frames after a block, in this window
    u32 window_blocks = 0;
    s32 settled_trim = 0;  // parts per million: the milliseconds off the aim, window by window, added up

    [[nodiscard]] bool exists() const { return !buffer.empty(); }
    [[nodiscard]] u32 remaining() const { return buffer_frames + extra_frames - write_pos; }
};

// The lock guards the stream, sound_clock, published_clock and every registered source.
std::mutex snd_lock;
SoundStream stream;
// The processor clock when the emulation thread last held the lock: all that the audio thread knows of it.
u32 published_clock;

std::atomic_flag output_busy;
std::atomic<s32> pacing_trim;
void (*sync_hook)();

void snd_rewind() {
    const SoundLock lock;
    stream.write_pos = 0;
    stream.list_end = 0;
    sync_hook = nullptr;
}

enum class Sources : u8 { All, Awaited, Heard };

void run_sources(std::span<MixFrame> frames, Sources which = Sources::All) {
    std::ranges::fill(frames, MixFrame{});
    for (const SoundSource& source : std::span(stream.entries).first(stream.list_end)) {
        if (which == Sources::All || source.awaited == (which == Sources::Awaited)) {
            source.callback(source.state, frames);
        }
    }
}

void render_unheard(u32 count, Sources which = Sources::All) {
    std::array<MixFrame, 256> scratch{};
    while (count != 0 && stream.list_end != 0) {
        const u32 part = std::min<u32>(count, scratch.size());
        run_sources(std::span(scratch).first(part), which);
        count -= part;
    }
}

// Frames for which there is no room are lost: the heard sources skip that time. The awaited ones play it
// unheard, since the guest waits for them by the processor's clock, whether the host listens or not.
void snd_render(u32 count) {
    const u32 fits = std::min(count, stream.remaining());
    if (fits != 0) {
        run_sources(std::span(stream.buffer).subspan(stream.write_pos, fits));
        stream.write_pos += fits;
    }
    render_unheard(count - fits, Sources::Awaited);
}

// The sync point moves by whole frames, so that the clocks left over count towards the next one. Unless
// `exactly`, a distance too short to be worth rendering waits.
u32 take_due_frames(bool exactly) {
    const u32 min_clocks = exactly ? 0 : sound_clock.min_clocks;
    const u32 elapsed = published_clock - sound_clock.last_sync;
    // A BIOS service that waits can set the clock back a little.
    const bool backwards = elapsed > std::numeric_limits<s32>::max();
    if (sound_clock.scaled_clock == 0 || elapsed < min_clocks || backwards) {
        return 0;
    }
    const u64 frames = u64{sound_clock.scaled_rate} * elapsed / sound_clock.scaled_clock;
    // The clock of the last frame's end lies between two whole clocks; the part beyond is carried.
    const u64 advance = u64{sound_clock.scaled_clock} * frames + sound_clock.last_sync_fraction;
    sound_clock.last_sync += static_cast<u32>(advance / sound_clock.scaled_rate);
    sound_clock.last_sync_fraction = static_cast<u32>(advance % sound_clock.scaled_rate);
    return static_cast<u32>(frames);
}

void render_to_now(bool exactly) {
    const SoundLock lock;
    const u32 frames = take_due_frames(exactly);
    if (frames == 0) {
        return;
    }
    if (stream.exists()) {
        snd_render(frames);
    } else {
        render_unheard(frames);
    }
    buzz_restart_log();
}

// Once the host has stalled, the emulation catches up with real time and renders what the output
// played without it; kept, those frames would make every sound late for the rest of the run. The slack
// holds them all, so a backlog that stands through the window is dropped, the oldest frames first, and
// the latency goes back to the blocks' length. Returns how many frames to drop.
u32 take_backlog() {
    stream.least_left_over = std::min(stream.least_left_over, stream.write_pos);
    ++stream.window_blocks;
    const u32 window_frames = sound_clock.rate * kBacklogWindowMs / 1000;
    if (stream.window_blocks < kBacklogWindowBlocks ||
        stream.window_blocks * stream.buffer_frames < window_frames) {
        return 0;
    }
    const u32 backlog = stream.least_left_over;
    stream.least_left_over = stream.extra_frames;
    stream.window_blocks = 0;
    // A backlog that is dropped comes of a stall or of running unpaced, not of the device's crystal, and
    // leaves no lead behind it. Nor is anything added up while the trim stands at its limit, which would
    // carry it on past the aim.
    const bool dropped = backlog > sound_clock.rate * kLeadMs / 1000;
    const s32 lead_ms = dropped ? 0 : static_cast<s32>(u64{backlog} * 1000 / sound_clock.rate);
    const s32 off_ms = kAimedLeadMs - lead_ms;
    const s32 wanted = off_ms * kTrimPerMs + stream.settled_trim;
    if (!dropped && std::abs(wanted) < kLongestTrim) {
        stream.settled_trim += off_ms;
    }
    pacing_trim = std::clamp(wanted, -kLongestTrim, kLongestTrim);
    return dropped ? backlog : 0;
}

void add_source(void* state, SoundStreamCallback callback, bool awaited) {
    const SoundLock lock;
    if (callback != nullptr && stream.list_end < stream.entries.size()) {
        stream.entries[stream.list_end++] = {state, callback, awaited};
    }
}

void sync(bool exactly) {
    render_to_now(exactly);
    if (sync_hook != nullptr) {
        sync_hook();
    }
}

}  // namespace

bool snd_create(u32 rate, u32 latency_ms) {
    snd_destroy();
    const bool playable = rate == 11025 || rate == 22050 || rate == 44100;
    const u32 frames = playable ? hostsnd_open(rate, latency_ms) : 0;
    const SoundLock lock;
    sound_clock.rate = playable ? rate : kUnheardRate;
    if (frames == 0) {
        return false;
    }
    stream.buffer_frames = frames;
    stream.extra_frames = rate * kSlackMs / 1000;
    stream.least_left_over = stream.extra_frames;
    stream.buffer.resize(stream.remaining());
    return true;
}

void snd_destroy() {
    snd_rewind();
    if (stream.exists()) {
        hostsnd_mute(MuteReason::Busy);
        hostsnd_close();
    }
    const SoundLock lock;
    stream = {};
    sound_clock = {};
    pacing_trim = 0;
}

void snd_set_clock_ratio() {
    const SoundLock lock;
    if (sound_clock.rate == 0) {
        return;
    }
    u32 clock = machine_settings.real_clock / 25;
    u32 rate = sound_clock.rate / 25;
    // Their product is kept within 32 bits.
    const u32 limit = 0x1000000 / (clock >> 8);
    while (rate > limit) {
        rate = (rate + 1) >> 1;
        clock = (clock + 1) >> 1;
    }
    sound_clock.scaled_rate = rate;
    sound_clock.scaled_clock = clock;
    sound_clock.min_clocks = clock * 2 / rate;
    sound_clock.last_sync = cpu.total_clocks;
    sound_clock.last_sync_fraction = 0;
}

void snd_reset() {
    snd_rewind();
    const SoundLock lock;
    sound_clock.last_sync = cpu.total_clocks;
    sound_clock.last_sync_fraction = 0;
    buzz_restart_log();
}

void snd_restart_clock(u32 last_sync, u32 fraction) {
    const SoundLock lock;
    stream.write_pos = 0;
    const bool is_recent = published_clock - last_sync <= sound_clock.min_clocks;
    sound_clock.last_sync = is_recent ? last_sync : published_clock;
    sound_clock.last_sync_fraction = is_recent && fraction < sound_clock.scaled_rate ? fraction : 0;
}

void snd_add_stream(void* state, SoundStreamCallback callback) {
    if (stream.exists()) {
        add_source(state, callback, false);
    }
}

void snd_add_awaited_stream(void* state, SoundStreamCallback callback) {
    add_source(state, callback, true);
}

void snd_set_sync_hook(void (*hook)()) {
    sync_hook = hook;
}

void snd_sync() {
    sync(false);
}

void snd_sync_exactly() {
    sync(true);
}

void snd_enter_lock() {
    snd_lock.lock();
    published_clock = cpu_now();
}

void snd_leave_lock() {
    snd_lock.unlock();
}

s32 snd_pacing_trim() {
    return pacing_trim;
}

u32 snd_frames_ready() {
    const SoundLock lock;
    return stream.write_pos;
}

std::span<const MixFrame> snd_lock_output() {
    if (output_busy.test_and_set()) {
        return {};
    }
    snd_lock.lock();
    if (!stream.exists()) {
        snd_lock.unlock();
        output_busy.clear();
        return {};
    }
    if (stream.write_pos < stream.buffer_frames) {
        // The emulation is behind. What it has run is rendered to the very clock; the heard sources make up
        // the rest, and the clocks that it has not converted count as rendered from here on. The awaited
        // sources stay where the processor's clock has them, silent in the frames made up: the guest sees
        // where they are.
        snd_render(take_due_frames(true));
        const u32 missing = stream.buffer_frames - std::min(stream.write_pos, stream.buffer_frames);
        run_sources(std::span(stream.buffer).subspan(stream.write_pos, missing), Sources::Heard);
        stream.write_pos += missing;
        sound_clock.last_sync = published_clock;
        sound_clock.last_sync_fraction = 0;
        buzz_restart_log();
    }
    return std::span(stream.buffer).first(stream.buffer_frames);
}

void snd_unlock_output(std::span<const MixFrame> block) {
    if (block.empty()) {
        return;
    }
    stream.write_pos -= stream.buffer_frames;
    const u32 dropped = take_backlog();
    stream.write_pos -= dropped;
    const auto surplus = stream.buffer.begin() + stream.buffer_frames + dropped;
    std::copy(surplus, surplus + stream.write_pos, stream.buffer.begin());
    snd_lock.unlock();
    output_busy.clear();
}

}  // namespace mge
