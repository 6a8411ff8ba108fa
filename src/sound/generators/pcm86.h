// The PCM unit of the PC-9801-86 at ports A460h-A46Eh: a 32 KB FIFO played at one of eight rates, which
// interrupts when it has drained to a chosen level. Not emulated: recording, and the analogue mixer.
//
// The FIFO is kept twice. The guest sees a virtual count, which drains by processor clocks and belongs to the
// emulation thread. The mixer drains a ring of real bytes whenever the stream renders. After each mix the
// emulation thread brings the two back together.

#pragma once

#include <array>
#include <span>

#include "sound/stream/sound_stream.h"

namespace mge {

struct EventItem;

struct Pcm86Channel {
    s32 current;
    s32 previous;
};

struct Pcm86State {
    s32 phase;      // between input frames, in 1/1024
    s32 up_step;    // input frames per output frame, in 1/1024
    s32 down_step;  // its reciprocal
    Pcm86Channel mono;
    Pcm86Channel left;
    Pcm86Channel right;
    u32 read_pos;  // only its low 16 bits address the ring
    u32 write_pos;
    s32 real_count;
    s32 virtual_count;
    s32 slack;  // the bytes by which the ring may lag behind the virtual count
    s32 irq_level;
    s32 output_level;
    s32 attenuation;    // 15 is the loudest
    u32 clock_stamp;    // the start of the current sample period, in 1/64 of a processor clock
    u32 sample_period;  // in the same unit
    s32 frame_mask;     // bytes per frame, less one
    u8 control;
    u8 mode;  // bit 0 turns the OPNA's extension on
    u8 format;
    u8 playing_out;  // stopped, with bytes left in the ring that the guest's count says were played
    u8 frame_shift;
    u8 request;  // data came since the last interrupt
    u8 irq_flag;
    u8 reserved2;
    std::array<u8, 0x10000> ring;
};
static_assert(sizeof(Pcm86State) == 65624, "saved as it stands in the state file");

extern Pcm86State pcm86_state;

bool is_loadable(const Pcm86State& state);

void p86_set_rate(u32 rate);
void p86_set_volume(u32 volume);
void p86_reset();
// Fits a loaded record to the present volume and output rate.
void p86_update_volume();
// Registers the source and attaches the ports.
void p86port_bind();

// True when the unit wants to interrupt. It raises nothing itself.
bool p86_check_irq();
void p86_on_fifo_event(EventItem& item);

void p86_mix(Pcm86State& state, std::span<MixFrame> frames);

}  // namespace mge
