#include "core/scheduler/scheduler.h"

#include <algorithm>
#include <limits>
#include <span>
#include <utility>

#include "core/cpu/cpu.h"
#include "core/settings/settings.h"

namespace mge {

// A constant expression that overflowed would not compile.
static_assert(sched_latest_deadline(kMaxMultiple) > 0);

Scheduler scheduler;

namespace {

// Set when the running slice was cut short so that an interrupt, a trace or a reset comes in time; an event
// armed later in it must not carry the processor on past that point. Always clear between slices.
bool slice_cut_short;

// Bit 0 of EventItem::flags means nothing, but a state file may hold it set: an expiry clears it.
constexpr u32 kEventUnusedFlag = 0x01;

std::span<EventId> queued() {
    return std::span(scheduler.queue).first(scheduler.queued_count);
}

bool is_in_fired_list(EventId id) {
    return std::ranges::count(std::span(scheduler.fired).first(scheduler.fired_count), id) != 0;
}

s32 clocks_into_slice() {
    return cpu.slice_clocks - cpu.remaining_clocks;
}

s32 saturate(s64 clocks) {
    return static_cast<s32>(
        std::clamp<s64>(clocks, std::numeric_limits<s32>::min(), std::numeric_limits<s32>::max()));
}

// Moves the end of the running slice and leaves the current time where it is.
void aim_slice_at(s32 deadline) {
    cpu_set_remaining_clocks(saturate(s64{deadline} - clocks_into_slice()));
    cpu.slice_clocks = deadline;
}

void sched_fire_due() {
    u32 kept = 0;
    for (u32 i = 0; i < scheduler.fired_count; ++i) {
        const EventId id = scheduler.fired[i];
        EventItem& item = scheduler.item(id);
        if (item.callback) {
            item.callback(item);
        } else {
            item.flags &= ~EVENT_AGAIN;
        }
        if (item.flags & EVENT_AGAIN) {
            scheduler.fired[kept++] = id;
        }
        item.flags &= ~EVENT_FIRED;
    }
    scheduler.fired_count = kept;
}

}  // namespace

bool is_loadable(const Scheduler& state, const CpuRegisters& processor) {
    const auto deadline = [&state](EventId id) { return state.items[static_cast<u32>(id)].clocks; };
    // A periodic event that is long overdue would make up for every period that it missed.
    const auto is_plausible = [&](EventId id) {
        return id != EventId::Frame && deadline(id) >= -kMaxSliceClocks &&
               deadline(id) <= sched_latest_deadline(machine_settings.multiple);
    };
    const auto queue = std::span(state.queue).first(state.queued_count);
    const auto fired = std::span(state.fired).first(state.fired_count);
    const bool slice_ends_in_time = queue.empty() || processor.slice_clocks <= deadline(queue.front());
    return std::ranges::all_of(queue, is_plausible) && std::ranges::all_of(fired, is_plausible) &&
           std::ranges::is_sorted(queue, {}, deadline) && slice_ends_in_time;
}

void sched_clear() {
    scheduler = {};
    slice_cut_short = false;
}

void sched_arm(EventId id, s32 clocks, EventCallback callback, From from) {
    EventItem& item = scheduler.item(id);
    const s32 deadline = saturate(s64{from == From::Now ? clocks_into_slice() : item.clocks} + clocks);
    item = {deadline, 0, callback};

    sched_cancel(id);
    const std::span others = queued();
    const auto later = [deadline](EventId other) { return scheduler.item(other).clocks > deadline; };
    const auto position = std::find_if(others.begin(), others.end(), later) - others.begin();
    scheduler.queue[scheduler.queued_count++] = id;
    const std::span all = queued();
    std::rotate(all.begin() + position, all.end() - 1, all.end());

    if (position == 0 && (!slice_cut_short || deadline < cpu.slice_clocks)) {
        aim_slice_at(deadline);
    }
}

void sched_arm_ms(EventId id, s32 milliseconds, EventCallback callback, From from) {
    sched_arm(id, saturate(s64{machine_settings.real_clock / 1000} * milliseconds), callback, from);
}

void sched_cancel(EventId id) {
    const std::span queue = queued();
    scheduler.queued_count = std::remove(queue.begin(), queue.end(), id) - queue.begin();
}

bool sched_is_armed(EventId id) {
    const std::span queue = queued();
    return std::find(queue.begin(), queue.end(), id) != queue.end();
}

s32 sched_time_left(EventId id) {
    return sched_is_armed(id) ? saturate(s64{scheduler.item(id).clocks} - clocks_into_slice()) : -1;
}

void sched_count_from(EventId id) {
    const s32 deadline = std::exchange(scheduler.item(id).clocks, 0);
    cpu.total_clocks += deadline;
    cpu.slice_clocks -= deadline;
    for (const EventId other : queued()) {
        EventItem& item = scheduler.item(other);
        item.clocks = saturate(s64{item.clocks} - deadline);
    }
}

void sched_end_slice() {
    if (cpu.remaining_clocks > 0) {
        aim_slice_at(clocks_into_slice());
    }
    sched_keep_slice_end();
}

void sched_keep_slice_end() {
    slice_cut_short = true;
}

void sched_advance() {
    slice_cut_short = false;
    cpu.total_clocks += cpu.slice_clocks;

    s32 next = kMaxSliceClocks;
    u32 kept = 0;
    for (const EventId id : queued()) {
        EventItem& item = scheduler.item(id);
        item.clocks = saturate(s64{item.clocks} - cpu.slice_clocks);
        if (item.clocks > 0) {
            scheduler.queue[kept++] = id;
            next = std::min(next, item.clocks);
            continue;
        }
        if (!is_in_fired_list(id)) {
            scheduler.fired[scheduler.fired_count++] = id;
        }
        item.flags = (item.flags & ~kEventUnusedFlag) | EVENT_FIRED;
    }
    scheduler.queued_count = kept;

    // An overshoot of the finished slice is taken from the new one.
    cpu.slice_clocks = next;
    cpu.remaining_clocks += next;
    sched_fire_due();
}

}  // namespace mge
