// The seek noise follows the host's time, so that it sounds right at any emulation speed; the wait follows
// the processor's. The two clips are made by tools/make_seek_clip.py from assets/sounds/.

#include "storage/seek_sound.h"

#include <array>
#include <cstdlib>

#include "core/board.h"
#include "core/scheduler/scheduler.h"
#include "core/settings/settings.h"
#include "platform/clock.h"
#include "sound/stream/sample_player.h"
#include "storage/fdc.h"

namespace mge {

namespace {

// Turns head movements into a noise and a wait that run independently. seeksnd_seek measures the
// distance from the cylinder last noted for the drive, starts the step clip or the looping rattle,
// and arms a scheduler event. seeksnd_is_busy stays true until that event calls
// seeksnd_on_seek_done, while seeksnd_poll ends the noise once the host's tick reaches stop_tick.
// With the seek sound switched off, only a wait in proportion to the bytes remains.
constexpr u8 kRattleClip[] = {
#include "seek_rattle.inc"
};

constexpr u8 kStepClip[] = {
#include "seek_step.inc"
};

constexpr unsigned kRattleVoice = 0;
constexpr unsigned kStepVoice = 1;
constexpr u32 kBothVoices = 1U << kRattleVoice | 1U << kStepVoice;

constexpr u8 kCylinderAtReset = 42;
constexpr u32 kStepMs = 25;
constexpr u32 kRattleMsPerCylinder = 15;
constexpr u32 kRevolutionMs = 166;
constexpr u32 kTrackBytes = 8192;
constexpr u32 kLongSeek = 32;  // cylinders; it costs a revolution

// Ordered by size, since make_noise compares the values: a rattle takes over from a step, but not
// the reverse.
enum class Noise : u8 { Silent, Step, Rattle };

struct SeekSounds {
    bool enabled = false;
    SampleSet set{};
    std::array<DecodedSample, 2> clips;
};

struct SeekState {
    bool busy = false;
    std::array<u8, kFloppyDriveCount> cylinders{kCylinderAtReset, kCylinderAtReset, kCylinderAtReset,
                                                kCylinderAtReset};
    u32 stop_tick = 0;
    Noise noise = Noise::Silent;
};

SeekSounds sounds;
SeekState seek;

void load_clip(unsigned voice, std::span<const u8> clip, u32 rate, u32 flags) {
    smp_decode_wav(sounds.clips[voice], clip, rate);
    SampleVoice& player = sounds.set.voices[voice];
    smp_assign(player, sounds.clips[voice]);
    player.flags = kVoiceLeft | kVoiceRight | flags;
    player.volume = machine_config.seek_volume * kVoiceUnityGain / 100;
}

void seeksnd_set_voice(unsigned voice, bool on) {
    if (!sounds.enabled) {
        return;
    }
    const SoundChange change;
    if (on) {
        smp_start(sounds.set, 1U << voice);
    } else {
        sounds.set.play_mask &= ~(1U << voice);
    }
}

// A single step rings out by itself.
void seeksnd_stop() {
    if (seek.noise == Noise::Rattle) {
        seeksnd_set_voice(kRattleVoice, false);
    }
    seek.noise = Noise::Silent;
}

// A noise does not interrupt one that is as big.
void make_noise(Noise noise, u32 milliseconds) {
    // A refused noise leaves stop_tick alone, so a second rattle does not lengthen the one that is
    // sounding.
    if (seek.noise < noise) {
        seeksnd_set_voice(noise == Noise::Rattle ? kRattleVoice : kStepVoice, true);
        seek.noise = noise;
        seek.stop_tick = platform::tick_ms() + milliseconds;
    }
}

void seek_aloud(u32 distance, u32 bytes) {
    if (distance == 1) {
        make_noise(Noise::Step, kStepMs);
    } else if (distance > 1) {
        make_noise(Noise::Rattle, kRattleMsPerCylinder * distance);
    }
    // 1024 bytes take 1024 * 166 / 8192 = 20 ms, and a seek of 40 cylinders adds 166 to make 186.
    // Fewer than 50 bytes round down to 0, so after a short seek they arm no event.
    const u32 wait_ms = bytes * kRevolutionMs / kTrackBytes + (distance >= kLongSeek ? kRevolutionMs : 0);
    if (wait_ms != 0) {
        seek.busy = true;
        sched_arm_ms(EventId::FloppySeek, static_cast<s32>(wait_ms), seeksnd_on_seek_done, From::Now);
    }
}

}  // namespace

void seeksnd_init(u32 rate) {
    seeksnd_free();
    if (machine_config.seek_volume == 0) {
        return;
    }
    sounds.enabled = true;
    sounds.set.bit_limit = kBothVoices;
    load_clip(kRattleVoice, kRattleClip, rate, kVoiceLoop);
    load_clip(kStepVoice, kStepClip, rate, 0);
}

void seeksnd_free() {
    smp_release(sounds.set);
    sounds.enabled = false;
    sounds.clips = {};
}

void seeksnd_attach_stream() {
    if (sounds.enabled) {
        snd_add_stream<smp_mix>(sounds.set);
    }
}

void seeksnd_reset() {
    // This has to precede the clearing of the state: once the noise is Silent, seeksnd_stop no
    // longer switches the rattle off, and its clip loops.
    seeksnd_set_voice(kRattleVoice, false);
    seek = {};
}

void seeksnd_seek(unsigned drive, u8 cylinder, u32 bytes) {
    u8& last = seek.cylinders[drive % seek.cylinders.size()];
    const u32 distance = std::abs(cylinder - last);
    last = cylinder;
    if (machine_config.seek_sound) {
        seek_aloud(distance, bytes);
    } else if (bytes != 0) {
        seek.busy = true;
        const u32 clocks = bytes * machine_settings.multiple;
        sched_arm(EventId::FloppySeek, static_cast<s32>(clocks), seeksnd_on_seek_done, From::Now);
    }
}

bool seeksnd_is_busy() {
    return seek.busy;
}

void seeksnd_on_seek_done(EventItem& /*item*/) {
    seek.busy = false;
}

void seeksnd_resume_wait() {
    // The flag is derived from the scheduler, so the scheduler's events must be restored before
    // this is called.
    seek.busy = sched_is_armed(EventId::FloppySeek);
}

void seeksnd_follow_heads() {
    seek.cylinders = fdc.cylinders;
}

// The difference is read as signed: with stop_tick at 5 and now_ms at FFFFFFF0h it is -21, so the
// noise goes on across the wrap.
void seeksnd_poll(u32 now_ms) {
    // The tick wraps.
    if (seek.noise != Noise::Silent && static_cast<s32>(now_ms - seek.stop_tick) >= 0) {
        seeksnd_stop();
    }
}

}  // namespace mge
