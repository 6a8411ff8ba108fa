// A machine whose processor stands still: the test plays the guest at the ports and lets time pass.

#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

#include "core/cpu/cpu.h"
#include "core/iobus/iobus.h"
#include "core/scheduler/scheduler.h"
#include "core/settings/settings.h"
#include "devices/pic.h"
#include "support/rig.h"

namespace mge::test {

class DeviceTest : public ::testing::Test {
protected:
    // Port accesses then take no time, so that tests can count clocks exactly.
    void power_on() {
        rig.power_on();
        ioport_set_wait(0);
    }

    void restart() {
        rig.power_off();
        power_on();
    }

    static u8 in(Port port) { return ioport_read8(port); }
    static void out(Port port, u8 value) { ioport_write8(port, value); }
    static void out(Port port, std::initializer_list<u8> values) {
        for (const u8 value : values) {
            out(port, value);
        }
    }

    // Fires the events that fall due on the way.
    static void pass_clocks(s32 clocks) {
        while (clocks > 0) {
            const s32 step = std::clamp(cpu.remaining_clocks, 0, clocks);
            cpu.remaining_clocks -= step;
            clocks -= step;
            if (cpu.remaining_clocks <= 0) {
                sched_advance();
            }
        }
    }

    // Whether the request stands; it is withdrawn.
    static bool take_request(unsigned irq) {
        const bool raised = ((irq < 8 ? pic.master : pic.slave).irr & pic_bit(irq)) != 0;
        pic_lower(irq);
        return raised;
    }

    // The request comes after exactly this many clocks.
    static bool request_comes_after(unsigned irq, s32 clocks) {
        pass_clocks(clocks - 1);
        const bool early = take_request(irq);
        pass_clocks(1);
        return take_request(irq) && !early;
    }

    template <typename Action>
    static bool ends_slice(Action action) {
        if (cpu.remaining_clocks <= 0) {
            sched_advance();
        }
        action();
        return cpu.remaining_clocks <= 0;
    }

    Rig rig;
};

// The same, switched on at 9.8304 MHz: four processor clocks to a timer tick.
class PoweredDeviceTest : public DeviceTest {
protected:
    void SetUp() override {
        machine_config.multiple = 4;
        power_on();
    }
};

}  // namespace mge::test
