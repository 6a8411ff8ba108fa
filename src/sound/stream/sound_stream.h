// The machine's one mixing point: a buffer of stereo frames and the sources that add into it.
//
// The emulation thread calls snd_sync before it changes a source, which renders the frames up to the present
// processor clock, so that the change is heard at the right sample. The audio thread takes the frames a block
// at a time and renders whatever is missing itself. Sources therefore run on either thread, always under the
// stream's lock, and whatever they read is changed under that lock: see SoundChange.

#pragma once

#include <span>

#include "base/numeric.h"
#include "base/types.h"

namespace mge {

// Adds a source's output to the frames. It must not call the stream, the scheduler or the interrupt
// controller.
using SoundStreamCallback = void (*)(void* state, std::span<MixFrame> frames);

// The ratio of output frames to processor clocks. Read it under the lock.
struct SoundClock {
    u32 rate;
    u32 scaled_rate;
    u32 scaled_clock;
    u32 min_clocks;          // shorter distances are not worth rendering yet
    u32 last_sync;           // the processor clock up to which frames are rendered
    u32 last_sync_fraction;  // and beyond it, in 1/scaled_rate of a clock
};

extern SoundClock sound_clock;

// The rate at which the clock runs for the awaited sources when the chosen rate is none of those below.
constexpr u32 kUnheardRate = 22050;

// False when the rate is not 11025, 22050 or 44100 Hz or the host has no output. There is no stream then,
// but the clock still runs for the awaited sources.
bool snd_create(u32 rate, u32 latency_ms);
void snd_destroy();

// At a machine reset or a state load: the first follows the processor's speed, the second drops every source.
void snd_set_clock_ratio();
void snd_reset();
// Starts afresh from the present processor clock, which a state load may have moved. The clocks since
// `last_sync` still count, if they are so few that a sync would have left them over, and so does the part of
// a clock beyond it: without it the frames would fall a little earlier than in a run that never stopped, and
// a source that the mixer paces, as the codec's blocks, would interrupt at another moment.
void snd_restart_clock(u32 last_sync, u32 fraction);

// A source stays until the next snd_reset or snd_destroy. Only the first 16 are kept.
void snd_add_stream(void* state, SoundStreamCallback callback);

// The same for a source whose end of play the guest waits for. It runs, unheard, even when the host has no
// audio output.
void snd_add_awaited_stream(void* state, SoundStreamCallback callback);

// Makes a SoundStreamCallback of a function that takes its own record.
template <auto kMix, typename State>
void snd_callback(void* state, std::span<MixFrame> frames) {
    kMix(*static_cast<State*>(state), frames);
}

template <auto kMix, typename State>
void snd_add_stream(State& state) {
    snd_add_stream(&state, snd_callback<kMix, State>);
}

template <auto kMix, typename State>
void snd_add_awaited_stream(State& state) {
    snd_add_awaited_stream(&state, snd_callback<kMix, State>);
}

// Until the next snd_reset, `hook` ends every snd_sync, outside the lock and with or without a stream. It is
// where a source does what its callback may not.
void snd_set_sync_hook(void (*hook)());

// Renders up to the present processor clock. Never call it with the lock held.
void snd_sync();
// The same, also when less than the usual minimum is due: for what the guest reads of the sound, which
// must not depend on when the stream was rendered last.
void snd_sync_exactly();

// For the emulation thread. The lock is not recursive.
void snd_enter_lock();
void snd_leave_lock();

// Holds the lock for its lifetime.
class SoundLock {
public:
    SoundLock() { snd_enter_lock(); }
    ~SoundLock() { snd_leave_lock(); }
    SoundLock(const SoundLock&) = delete;
    SoundLock& operator=(const SoundLock&) = delete;
};

// Brackets a change to a source: renders what came before it, then holds the lock for its lifetime. Every
// whole frame before the change is rendered, however short the time since the last sync: a register that a
// program rewrites within two frames, as a player of samples at 16 kHz does at an output of 22050 Hz, would
// otherwise stand for the value before it, which would never be heard.
class SoundChange {
public:
    SoundChange() {
        snd_sync_exactly();
        snd_enter_lock();
    }
    ~SoundChange() { snd_leave_lock(); }
    SoundChange(const SoundChange&) = delete;
    SoundChange& operator=(const SoundChange&) = delete;
};

// The frames that are rendered and wait for the audio thread.
u32 snd_frames_ready();

// How much faster than real time the frames should run, in parts per million (slower below 0), for the
// emulation's lead over the output to stay where it is aimed: the output's device keeps time by a crystal
// of its own. 0 without a stream.
s32 snd_pacing_trim();

// For the audio thread: lends the next block, with the lock held, and takes it back. The block is empty, and
// nothing is held, without a stream or while another block is out.
std::span<const MixFrame> snd_lock_output();
void snd_unlock_output(std::span<const MixFrame> block);

}  // namespace mge
