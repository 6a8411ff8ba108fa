// The devices' saved records: random port traffic leaves them loadable, and each damage that would index
// outside a table, divide by zero or hang a loop is refused at loading.

#include <random>

#include "device_test.h"
#include "devices/control_port.h"
#include "devices/dmac.h"
#include "devices/key_state.h"
#include "devices/memory_windows.h"
#include "devices/mouse.h"
#include "devices/rs232c.h"
#include "devices/upd4990.h"

namespace mge::test {
namespace {

using SavedRecords = DeviceTest;

bool all_loadable() {
    return is_loadable(pic) && is_loadable(dmac) && is_loadable(upd4990) && is_loadable(mouse) &&
           is_loadable(rs232c) && is_loadable(ctlport) && is_loadable(mem_window_regs);
}

TEST_F(SavedRecords, EveryStateThatPortTrafficReachesIsLoadable) {
    // Each is the first of a row of sixteen ports.
    constexpr auto kRows = std::to_array<Port>(
        {0x00, 0x10, 0x20, 0x30, 0x40, 0x50, 0x07E0, 0x08E0, 0x3FD0, 0x7FD0, 0xBFD0, 0x8710});
    std::mt19937 random(1);
    for (const auto& [base_clock, multiple] : {std::pair{kBaseClock2MHz, 1}, {kBaseClock2_5MHz, 32}}) {
        machine_config.base_clock = base_clock;
        machine_config.multiple = multiple;
        machine_config.input_mode = InputMode::MouseKey;
        power_on();
        for (int i = 0; i < 100'000; ++i) {
            const Port port = kRows[random() % kRows.size()] + random() % 16;
            out(port, low_byte(random()));
            in(port);
            if (i % 64 == 0) {
                out(0x32, {0, 0, 0, 0x40});
                keys_host_key(low_byte(random()));
                mouse_sync_frame();
                pass_clocks(random() % 50'000);
            }
            ASSERT_TRUE(all_loadable()) << "after port " << port;
        }
        rig.power_off();
    }
}

TEST_F(SavedRecords, ValuesThatWouldIndexDivideOrHangAreRefused) {
    void (*const damages[])() = {
        [] { pic.slave.icw_index = 4; },      [] { pic.master.priority = 8; },
        [] { dmac.assign_count = 9; },        [] { dmac.assignments[0].channel = 4; },
        [] { upd4990.bit_pos = 64; },         [] { mouse.rate = 32; },
        [] { mouse.irq_period = 0; },         [] { mouse.irq_period = 0x80000000; },
        [] { mouse.move_clocks = 0; },        [] { rs232c.char_factor = 0; },
        [] { rs232c.char_factor = 0x10000; }, [] { ctlport.input_pos = 16; },
        [] { ctlport.reply_pos = 16; },       [] { mem_window_regs.window_addr[3] = 0xFFFFFFFF; },
        [] { ctlport.reply.fill('A'); },  // a reply with no NUL, which a guest would read for ever
    };
    for (const auto& damage : damages) {
        power_on();
        damage();
        EXPECT_FALSE(all_loadable()) << "damage " << &damage - damages;
        rig.power_off();
    }
}

}  // namespace
}  // namespace mge::test
