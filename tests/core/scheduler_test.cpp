/*
 * Checks when scheduled events fire and how the running slice is cut to fit them. No processor
 * runs: a test spends time by lowering cpu.remaining_clocks, then calls sched_advance, which fires
 * what is due and starts the next slice. The callbacks log into the global firings, which the
 * fixture empties before it starts a first slice with nothing armed.
 */
#include "core/scheduler/scheduler.h"

#include <gmock/gmock.h>

#include "core/cpu/cpu.h"

namespace mge {
namespace {

using testing::ElementsAre;
using Firing = std::pair<char, u32>;  // which event, and the clock of its deadline

std::vector<Firing> firings;

template <char Name>
void note(EventItem& item) {
    if (item.fired()) {
        // Logs the deadline, not the moment of the call, so an event due at 100 is noted as 100
        // even if the slice ran to 105.
        firings.emplace_back(Name, cpu.total_clocks + item.clocks);
    }
}

class Scheduling : public testing::Test {
protected:
    Scheduling() {
        firings.clear();
        cpu_power_on();
        sched_clear();
        sched_advance();
    }

    static void run_slices(int count, s32 overshoot = 0) {
        for (int i = 0; i < count; ++i) {
            // Leaves the clocks as a processor would that used up its slice and went past the end
            // by the overshoot.
            cpu.remaining_clocks = -overshoot;
            sched_advance();
        }
    }
};

TEST_F(Scheduling, EventsFireByDeadlineThenByOrderOfArming) {
    EXPECT_EQ(cpu.slice_clocks, kMaxSliceClocks);
    cpu.remaining_clocks -= 1000;
    sched_arm(EventId::Mouse, 300, note<'c'>, From::Now);
    sched_arm(EventId::Keyboard, 100, note<'a'>, From::Now);
    sched_arm(EventId::Beeper, 100, note<'b'>, From::Now);
    sched_arm(EventId::Codec, 200, note<'x'>, From::Now);
    sched_cancel(EventId::Codec);

    // The 1000 clocks already run plus the 100 to the nearest deadline: arming an event shortens a
    // slice under way.
    EXPECT_EQ(cpu.slice_clocks, 1100);
    EXPECT_EQ(cpu.remaining_clocks, 100);
    EXPECT_EQ(sched_time_left(EventId::Mouse), 300);
    EXPECT_EQ(sched_time_left(EventId::Codec), -1);
    run_slices(3);
    EXPECT_THAT(firings, ElementsAre(Firing{'a', 1100}, Firing{'b', 1100}, Firing{'c', 1300}));
}

TEST_F(Scheduling, APeriodicEventDoesNotDriftWhenSlicesOvershoot) {
    static constexpr EventCallback tick = [](EventItem& item) {
        note<'t'>(item);
        sched_arm(EventId::SystemTimer, 100, item.callback, From::LastDeadline);
    };
    sched_arm(EventId::SystemTimer, 100, tick, From::Now);
    run_slices(3, 5);
    EXPECT_THAT(firings, ElementsAre(Firing{'t', 100}, Firing{'t', 200}, Firing{'t', 300}));
    // Three slices end at 105, 205 and 305, and the next deadline is 400. Counting from Now would
    // have moved each deadline 5 clocks later.
    EXPECT_EQ(cpu.remaining_clocks, 95);
}

TEST_F(Scheduling, AnEventRearmedBeforeItsCallbackKeepsOnlyTheNewDeadline) {
    sched_arm(
        EventId::Mouse, 100, [](EventItem&) { sched_arm(EventId::Keyboard, 50, note<'k'>, From::Now); },
        From::Now);
    // Due at the same clock as the mouse event but armed after it, so the mouse callback runs
    // first and moves this deadline to 150.
    sched_arm(EventId::Keyboard, 100, note<'k'>, From::Now);
    run_slices(2);
    EXPECT_THAT(firings, ElementsAre(Firing{'k', 150}));
}

TEST_F(Scheduling, EndingASliceEarlyLosesNoTime) {
    sched_arm(EventId::Mouse, 100, note<'m'>, From::Now);
    cpu.remaining_clocks -= 30;
    sched_end_slice();
    sched_advance();
    // Only the 30 clocks used count as passed; the 70 given up stay ahead of the event.
    EXPECT_EQ(cpu_now(), 30);
    EXPECT_EQ(sched_time_left(EventId::Mouse), 70);
}

// A port write that arms an event, in the instruction that follows STI or in one that has already ended the
// slice, must not carry the processor on past the point where the interrupt is due.
TEST_F(Scheduling, AnEventArmedAfterTheSliceWasEndedDoesNotLengthenIt) {
    sched_arm(EventId::Mouse, 1000, note<'m'>, From::Now);
    cpu.remaining_clocks -= 30;
    sched_end_slice();
    sched_arm(EventId::Keyboard, 100, note<'k'>, From::Now);
    EXPECT_LE(cpu.remaining_clocks, 0);
    EXPECT_EQ(cpu_now(), 30);

    sched_advance();
    // The new slice starts at 30 and runs to the keyboard's deadline at 130.
    EXPECT_EQ(cpu.remaining_clocks, 100);
    EXPECT_EQ(sched_time_left(EventId::Keyboard), 100);
    run_slices(2);
    EXPECT_THAT(firings, ElementsAre(Firing{'k', 130}, Firing{'m', 1000}));

    // A deadline in the past still pulls the slice's end back, and loses no time.
    cpu.remaining_clocks -= 50;
    sched_end_slice();
    // The deadline is 1050 - 20 = 1030, already past, so the next sched_advance fires it and the
    // log shows 1030.
    sched_arm(EventId::Keyboard, -20, note<'p'>, From::Now);
    EXPECT_EQ(cpu_now(), 1050);
    sched_advance();
    EXPECT_EQ(cpu_now(), 1050);
    EXPECT_THAT(firings, ElementsAre(Firing{'k', 130}, Firing{'m', 1000}, Firing{'p', 1030}));
}

}  // namespace
}  // namespace mge
