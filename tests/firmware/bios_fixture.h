// A machine that has booted, on which a test calls the BIOS as a guest does: through INT and the ROM.

#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/cpu/cpu.h"
#include "core/memory/memory.h"
#include "core/settings/settings.h"
#include "support/rig.h"

namespace mge::test {

// Free memory for a service's buffers. DS and ES point to it.
constexpr u16 kScratchSegment = 0x2000;
constexpr u32 kScratch = 0x20000;

struct CallRegisters {
    u16 ax = 0;
    u16 bx = 0;
    u16 cx = 0;
    u16 dx = 0;
    u16 si = 0;
    u16 di = 0;
    bool carry = false;
};

inline Bytes memory_at(u32 address, std::size_t size) {
    Bytes bytes(size);
    mem_read_linear_block(address, bytes);
    return bytes;
}

class BiosFixture : public testing::Test {
protected:
    void SetUp() override { boot(); }

    // Again after a change of the configuration.
    void boot() {
        if (booted_) {
            rig.power_off();
        }
        booted_ = true;
        rig.power_on();
        rig.boot_to_disk_request();
    }

    void begin_call(u8 vector, const CallRegisters& in) {
        Bytes code = guest_program("bios_call");
        code.at(2) = vector;
        rig.start_code(code);
        cpu.registers = {in.ax, in.cx, in.dx, in.bx, cpu.sp(), 0, in.si, in.di};
        cpu.flags = in.carry ? kFlagCarry : 0;
        cpu.ds() = cpu.es() = kScratchSegment;
        cpu.ds_base = cpu.es_base = cpu.ea_data_base = kScratch;
    }

    // The registers that come back are in `cpu`.
    void call(u8 vector, const CallRegisters& in) {
        begin_call(vector, in);
        ASSERT_TRUE(rig.run_until_done(1));
    }

    [[nodiscard]] bool carry() const { return (rig.result16(0) & kFlagCarry) != 0; }

    Rig rig;

private:
    bool booted_ = false;
};

}  // namespace mge::test
