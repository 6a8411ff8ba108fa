// The speaker's log of changes, and its mixer.

#include "sound/generators/beeper.h"

#include "core/cpu/cpu.h"
#include "core/settings/settings.h"
#include "devices/pit.h"
#include "devices/system_port.h"

namespace mge {

BeepState beep_state;

namespace {

// BeepState::mode. The counter's other modes are silent.
constexpr u8 kModePulses = 0;
constexpr u8 kModeTone = 1;

constexpr u32 kWholeFrame = 0x10000;
constexpr u32 kLogHighWater = 128;
constexpr u16 kShortestToneCount = 128;
constexpr int kToneSubSteps = 4;

// At volume 1, a frame for which the speaker is out the whole time comes to this level, from the log and from
// the tone alike.
constexpr s32 kFullLevel = 1024;
constexpr int kFrameToLevelShift = 6;
static_assert(static_cast<s32>(kWholeFrame >> kFrameToLevelShift) == kFullLevel);
constexpr s32 kToneSubStepLevel = kFullLevel / kToneSubSteps;

struct BeepConfig {
    u32 rate;
    u32 volume;
    // In 1/2^32 of a frame. In 16.16 alone the fraction lost would put changes up to 2 per cent too early
    // at the highest clocks, and each sync point would pull them back with a jump.
    u64 frames_per_clock;
    // The fractions below the saved tone step and phase: a whole step alone puts low notes up to a fifth of
    // a semitone flat. The step's is worked out again from the count after a state load.
    u16 tone_step_fraction;
    u16 tone_phase_fraction;
};

BeepConfig beep_config;

bool log_is_filling() {
    const SoundLock lock;
    return beep_state.event_count >= kLogHighWater;
}

void log_level() {
    const u32 level = beep_state.port_gate & beep_state.timer_output;
    if (level == beep_state.logged_level) {
        return;
    }
    if (log_is_filling()) {
        snd_sync();
    }
    const SoundLock lock;
    beep_state.logged_level = level;
    if (beep_state.event_count < beep_state.events.size()) {
        const u32 now = cpu_now();
        const u32 delay =
            static_cast<u32>(u64{now - beep_state.last_clock} * beep_config.frames_per_clock >> 16);
        beep_state.events[beep_state.event_count++] = {delay, level};
        beep_state.last_clock = now;
    }
}

// Walks through the log a frame at a time.
class LogReplay {
public:
    explicit LogReplay(const BeepState& state)
        : events_(std::span(state.events).first(state.event_count)), level_(state.start_level != 0) {
        wait_for_next();
    }

    [[nodiscard]] bool level() const { return level_; }
    [[nodiscard]] bool changes_in_frame() const { return !events_.empty() && wait_ < kWholeFrame; }

    // Returns the part of the frame during which the level was high.
    u32 run_frame() {
        u32 high = 0;
        u32 left = kWholeFrame;
        while (!events_.empty() && wait_ < left) {
            high += level_ ? wait_ : 0;
            left -= wait_;
            level_ = events_.front().level != 0;
            events_ = events_.subspan(1);
            wait_for_next();
        }
        wait_ -= left;
        return high + (level_ ? left : 0);
    }

private:
    void wait_for_next() { wait_ = events_.empty() ? 0 : events_.front().delay; }

    std::span<const BeepEvent> events_;
    bool level_;
    u32 wait_ = 0;
};

s32 run_tone(BeepState& state) {
    u32 phase = u32{state.tone_phase} << 16 | beep_config.tone_phase_fraction;
    const u32 step = u32{state.tone_step} << 16 | beep_config.tone_step_fraction;
    s32 sum = 0;
    for (int i = 0; i < kToneSubSteps; ++i) {
        sum += (phase & 0x80000000U) != 0 ? 1 : -1;
        phase += step;
    }
    state.tone_phase = static_cast<u16>(phase >> 16);
    beep_config.tone_phase_fraction = static_cast<u16>(phase);
    return sum;
}

}  // namespace

bool is_loadable(const BeepState& state) {
    return state.event_count <= state.events.size();
}

void buzz_set_rate(u32 rate) {
    beep_config.rate = rate;
    buzz_set_volume(2);
}

void buzz_set_volume(u32 volume) {
    const SoundLock lock;
    beep_config.volume = volume & 3;
}

// The beeper owns nothing that would have to be given back.
void buzz_shutdown() {}

void buzz_update_ratio() {
    beep_config.frames_per_clock = (u64{beep_config.rate} << 32) / machine_settings.real_clock;
}

void buzz_reset() {
    buzz_update_ratio();
    const SoundLock lock;
    beep_state = {};
    beep_state.mode = kModeTone;
    beep_config.tone_step_fraction = 0;
    beep_config.tone_phase_fraction = 0;
}

void buzz_bind() {
    const PitCounter& counter = pit.counters[kPitBeep];
    if (counter.is_periodic() && (counter.ctrl & kPitCountAwaited) == 0) {
        buzz_set_tone_count(counter.count);
    }
    snd_add_stream<buzz_mix>(beep_state);
}

void buzz_set_tone_count(u16 count) {
    const SoundChange change;
    beep_state.tone_step = 0;
    beep_config.tone_step_fraction = 0;
    const u32 period = count == 0 ? kPitFullCount : count;
    if (period >= kShortestToneCount && beep_config.rate != 0) {
        const double step =
            machine_settings.base_clock * (65536.0 / kToneSubSteps) / beep_config.rate / period;
        if (step < 32768.0) {
            const auto fixed = static_cast<u32>(step * 65536.0);
            beep_state.tone_step = static_cast<u16>(fixed >> 16);
            beep_config.tone_step_fraction = static_cast<u16>(fixed);
        }
    }
}

void buzz_update_mode() {
    const u8 mode = pit.counters[kPitBeep].mode() / 2;
    if (mode == beep_state.mode) {
        return;
    }
    const SoundChange change;
    beep_state.mode = mode;
    beep_state.timer_output = 0;
    beep_state.logged_level = 0;
    buzz_restart_log();
}

void buzz_set_timer_output(bool level) {
    beep_state.timer_output = level ? 1 : 0;
    log_level();
}

void buzz_set_port_gate() {
    beep_state.port_gate = (sysport_port_c & kSysportBeeperOff) == 0 ? 1 : 0;
    log_level();
}

void buzz_restart_log() {
    beep_state.start_level = beep_state.logged_level;
    beep_state.last_clock = sound_clock.last_sync;
    beep_state.last_fraction = sound_clock.last_sync_fraction;
    beep_state.event_count = 0;
}

// A speaker that is only held out makes no sound, so pulses are mixed only where the log has some.
void buzz_mix(BeepState& state, std::span<MixFrame> frames) {
    const bool tone = state.mode == kModeTone;
    const bool pulses = state.mode == kModePulses && state.event_count != 0;
    const s32 volume = static_cast<s32>(beep_config.volume);
    if (volume == 0 || !(tone || pulses)) {
        return;
    }
    LogReplay replay(state);
    for (MixFrame& frame : frames) {
        const bool changes = replay.changes_in_frame();
        s32 sample = (static_cast<s32>(replay.run_frame()) * volume) >> kFrameToLevelShift;
        if (tone && changes) {
            // The part of the frame that sounds is the tone's half where it stands: the low one from the
            // phase of 0 that each change sets, as the frames after it play. Taken always as high, a stream
            // of bits on the gate would be heard with a click of the other side at each of its edges.
            if ((state.tone_phase & 0x8000) == 0) {
                sample = -sample;
            }
            state.tone_phase = 0;
            beep_config.tone_phase_fraction = 0;
        } else if (tone && replay.level()) {
            sample = run_tone(state) * volume * kToneSubStepLevel;
        }
        frame.left += sample;
        frame.right += sample;
    }
    state.start_level = replay.level() ? 1 : 0;
    state.event_count = 0;
}

}  // namespace mge
