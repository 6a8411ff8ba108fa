// The event scheduler. Time is counted in processor clocks; the processor runs in slices that end at
// the earliest deadline, and the events that are due fire between slices.

#pragma once

#include <array>

#include "base/types.h"

namespace mge {

// Every device has its fixed slot; the numbers missing here are slots that no device uses.
enum class EventId : u32 {
    Frame = 0,
    SystemTimer = 1,
    Beeper = 2,
    Rs232c = 3,
    MusicTimer = 4,  // PC-9801-14 or AMD-98
    FmTimerA = 5,
    FmTimerB = 6,
    Dma = 7,  // the pace of the DMA controller's transfers
    Mouse = 13,
    Keyboard = 14,
    MidiWait = 15,
    MidiTick = 16,
    PicMask = 17,
    Codec = 19,
    GdcBusy = 20,
    FloppySeek = 21,
    FdcInterrupt = 22,
    SerialChannel1 = 23,  // this and the next, Sasi and Scsi have a tag in the state file but no user
    SerialChannel2 = 24,
    Pcm86 = 25,
    Sasi = 26,
    Scsi = 27,
};

constexpr u32 kEventSlots = 32;
constexpr s32 kMaxSliceClocks = 0x400000;
// The longest delay that any device arms, per step of the clock multiple: a character of the RS-232C at
// its slowest, 65536 ticks of the interval timer for each of 768 periods of the baud clock (12 bits at the
// 64x clock: start bit, 8 data bits, parity and 2 stop bits). The 86-board's FIFO drained at its slowest
// rate comes next, at less than half of it.
constexpr s32 kLongestDelayPerMultiple = 65536 * 768;

// No device sets a deadline further off than its longest delay from the end of the slice in which it arms
// it. The GDC's drawing time, which piles up, stops there too. Further off is a deadline that would keep
// its device silent for minutes.
constexpr s32 sched_latest_deadline(u32 multiple) {
    return kLongestDelayPerMultiple * static_cast<s32>(multiple) + kMaxSliceClocks;
}

constexpr u32 EVENT_FIRED = 0x02;  // expired, and not armed anew since
constexpr u32 EVENT_AGAIN = 0x04;  // call back again after the next slice

struct EventItem;
using EventCallback = void (*)(EventItem& item);

struct EventItem {
    s32 clocks;  // the deadline, counted from the start of the current slice
    u32 flags;
    EventCallback callback;

    // False when another callback of the same pass re-armed the slot first.
    [[nodiscard]] bool fired() const { return (flags & EVENT_FIRED) != 0; }
};

struct Scheduler {
    u32 queued_count;
    u32 fired_count;
    std::array<EventId, kEventSlots> queue;  // by deadline; equal ones in the order of arming
    std::array<EventId, kEventSlots> fired;  // whose callbacks are still to run
    std::array<EventItem, kEventSlots> items;

    EventItem& item(EventId id) { return items[static_cast<u32>(id)]; }
};

extern Scheduler scheduler;

struct CpuRegisters;

// Whether the lists could stand so between two frames, with the processor's slice as it is.
bool is_loadable(const Scheduler& state, const CpuRegisters& processor);

// What a delay counts from. A periodic event follows its own deadlines and so does not drift.
enum class From : bool { LastDeadline, Now };

void sched_clear();
void sched_arm(EventId id, s32 clocks, EventCallback callback, From from);
void sched_arm_ms(EventId id, s32 milliseconds, EventCallback callback, From from);
void sched_cancel(EventId id);
bool sched_is_armed(EventId id);
// 0 or below when overdue; -1 when the slot is not armed.
s32 sched_time_left(EventId id);

// Moves the start of the slice back to the slot's last deadline, which so becomes 0. No time passes.
void sched_count_from(EventId id);

// Stops the processor after the instruction that is running.
void sched_end_slice();
// Says that the slice's end, which the processor has just brought forward, must stay where it is: an event
// armed before it comes then waits for the next slice rather than lengthening this one.
void sched_keep_slice_end();
// Books the finished slice, plans the next and fires what is due.
void sched_advance();

}  // namespace mge
