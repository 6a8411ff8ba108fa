// The MPU-98II MIDI interface.

#pragma once

#include <array>

#include "base/types.h"
#include "core/comm_device.h"
#include "core/scheduler/scheduler.h"

namespace mge {

// A command, from the command port or from the conductor, and the MIDI message that follows it.
struct MpuMessage {
    u8 flags;      // what the next data byte is
    u8 countdown;  // the conductor's ticks until its command runs and it is asked again
    u8 command;
    u8 running_status;
    u32 collected;
    u32 expected;
    std::array<u8, 512> buffer;
};

struct MpuTrack {
    u8 countdown;  // ticks until the message is played
    u8 length;
    u8 expected;  // bytes that are still missing
    u8 running_status;
    u8 ended;  // it has played its data end, and is asked for nothing more until play stops or starts again
    std::array<u8, 2> reserved;
    std::array<u8, 4> message;
};

struct MpuState {
    u16 port_base;
    u8 irq;
    u8 data_latch;
    u32 byte_clocks;  // this and the next are worked out anew by mpu_bind
    u32 tick_clocks;
    u8 scan_position;    // 0 idle, 1 the conductor, 2-9 the tracks
    u8 pending_message;  // a request, read once the queue is empty; 0 is none
    u8 host_clock_countdown;
    u8 host_clock_cycle;
    std::array<u8, 4> host_clock_intervals;
    u8 active_tracks;
    u8 status;
    u8 uart_mode;
    u8 switches_a;
    u8 switches_b;
    u8 tempo;
    u8 relative_tempo;
    u8 reported_tempo;
    u8 timebase;  // in units of 24 ticks a beat
    u8 track_data_state;
    u8 pending_ticks;
    u8 clock_source;  // from here to the channel mask: stored, and without effect
    u8 metronome_mode;
    u8 metronome_clocks;
    u8 metronome_beats;
    u8 play_counter_mask;
    u32 channel_mask;
    u32 queue_count;
    u32 queue_position;
    std::array<u8, 128> queue;  // bytes for the guest
    MpuMessage command;
    std::array<MpuTrack, 8> tracks;
    MpuMessage conductor;
};
static_assert(sizeof(MpuState) == 1312, "saved as it stands in the state file");

extern MpuState mpu;

bool is_loadable(const MpuState& state);

// Empty after a reset, until the guest touches a port. The synthesizer is a source of the sound stream, so
// it may be released only when the stream has dropped its sources.
extern CommHandle mpu_device;

// Asks for a back end, unless one is held.
void mpu_open_device();
// Silences the back end.
void mpu_reset_device();

// The callbacks of EventId::MidiWait and EventId::MidiTick.
void mpu_on_ready(EventItem& item);
void mpu_on_clock(EventItem& item);

// Once a frame: queues what the back end has received.
void mpu_poll_input();

// At the machine's creation and teardown.
void mpu_init();
void mpu_close();

void mpu_reset();
void mpu_bind();

}  // namespace mge
