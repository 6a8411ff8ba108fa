// The built-in speaker: counter 1 of the interval timer, gated by bit 3 of system port C. Changes of level
// are logged with their processor clock and replayed by the mixer, so programs that drive the speaker by hand
// are heard to a fraction of a sample.

#pragma once

#include <array>
#include <span>

#include "sound/stream/sound_stream.h"

namespace mge {

struct BeepEvent {
    u32 delay;  // since the previous event, in 1/65536 of a frame
    u32 level;
};

struct BeepState {
    u16 tone_phase;
    u16 tone_step;
    u32 port_gate;
    u32 last_fraction;  // of the stream's sync point, beyond `last_clock`; 0 in older files
    u8 mode;            // bits 2-3 of the counter's control word
    std::array<u8, 3> reserved2;
    u32 timer_output;
    u32 logged_level;  // gate AND output, as last logged
    u32 start_level;   // the level before the first event of the log
    u32 last_clock;    // the processor clock of the last event
    u32 event_count;
    std::array<BeepEvent, 256> events;
};
static_assert(sizeof(BeepState) == 2084, "saved as it stands in the state file");

extern BeepState beep_state;

bool is_loadable(const BeepState& state);

void buzz_set_rate(u32 rate);
// 0 (silent) to 3.
void buzz_set_volume(u32 volume);
void buzz_shutdown();
// Follows the processor's speed.
void buzz_update_ratio();
void buzz_reset();
// Fits the record, which may have been loaded, to the output rate, and registers the source.
void buzz_bind();

// From the interval timer: counter 1's count, control word and output.
void buzz_set_tone_count(u16 count);
void buzz_update_mode();
void buzz_set_timer_output(bool level);
// From the system port, after port C was written.
void buzz_set_port_gate();

// From the stream, which holds its lock, whenever its sync point moves.
void buzz_restart_log();

void buzz_mix(BeepState& state, std::span<MixFrame> frames);

}  // namespace mge
