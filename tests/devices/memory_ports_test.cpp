// The ports that arrange memory: address line 20 and the processor reset, the windows onto extended memory,
// and the EPSON model's ROM and RAM banks.

#include "core/memory/memory.h"
#include "device_test.h"
#include "devices/small_ports.h"
#include "machine/machine.h"

namespace mge::test {
namespace {

// The EPSON model's ROM control beside port 43Dh: the switch that lets it change the bank, and the copies.
constexpr Port kBankEnable = 0x043F;
constexpr u8 kEnableSwitch = 0x42;
constexpr u8 kSecondBank = 0x02;  // asked of port 43Dh
constexpr Port kRomCopy = 0x0C07;

class MemoryPorts : public DeviceTest {
protected:
    void power_on_epson() {
        machine_config.model.assign("EPSON");
        power_on();
        out(kPortFirmwareBank, 0x12);
    }
};

TEST_F(MemoryPorts, AProcessorResetClosesAddressLine20AndIsRemembered) {
    power_on_epson();
    mem_write8(0x000010, 1);
    out(0xF2, 0);
    mem_write8(0x100010, 2);
    EXPECT_EQ(in(0xF2), 0xFE);
    EXPECT_EQ(in(0x0C03), 0x52);

    cpu.msw |= kMswProtected;
    EXPECT_TRUE(ends_slice([] { out(0xF0, 0); }));
    EXPECT_EQ(cpu.reset_request, 1);
    EXPECT_EQ(in(0xF2), 0xFF);
    EXPECT_EQ(mem_read8(0x100010), 1);
    EXPECT_EQ(in(0x0C03), 0x50);

    // Port F4h resets the processor as F0h does.
    cpu.reset_request = 0;
    cpu.msw &= ~kMswProtected;
    out(0xF2, 0);
    EXPECT_TRUE(ends_slice([] { out(0xF4, 0); }));
    EXPECT_EQ(cpu.reset_request, 1);
    EXPECT_EQ(in(0xF2), 0xFF);
    EXPECT_EQ(in(0x0C03), 0x52);
}

TEST_F(MemoryPorts, WindowsShowTheExtendedMemoryThatExists) {
    machine_config.ext_mb = 4;
    power_on();
    out(0xF2, 0);
    mem_write8(0xC8005, 0x11);
    mem_write8(0x214005, 0x22);

    out(0x08E9, 2);
    out(0x08E5, 0x17);
    EXPECT_EQ(in(0x08E9), 0x00);
    EXPECT_EQ(mem_read8(0xC8005), 0x22);
    out(0x08E9, 5);
    out(0x08E5, 0x00);
    EXPECT_EQ(in(0x08E9), 0xFF);
    EXPECT_EQ(mem_read8(0xC8005), 0x22);
    out(0x08E9, 4);
    out(0x08E1, 0xFC);  // the very last page
    mem_write8(0xC3FFF, 0x33);
    EXPECT_EQ(mem_read8(0x4FFFFF), 0x33);
    out(0x08E9, 0);
    out(0x08E5, 0x14);
    EXPECT_EQ(mem_read8(0xC8005), 0x11);
}

TEST_F(MemoryPorts, TheEpsonBankSwitchMustBeEnabledAfterEveryReset) {
    power_on_epson();
    out(kPortFirmwareBank, kSecondBank);
    EXPECT_EQ(cpu.itf_bank, 0);
    out(kBankEnable, kEnableSwitch);
    out(kPortFirmwareBank, kSecondBank);
    EXPECT_EQ(cpu.itf_bank, 1);

    machine_reset();
    out(kPortFirmwareBank, {0x10, 0x00});
    EXPECT_EQ(cpu.itf_bank, 1);
}

TEST_F(MemoryPorts, EpsonCopyCommandsFillTheShadowAndTheSecondBank) {
    // Each letter marks 32 KB: the ROM area, the test firmware, then the shadow and the second bank.
    const std::pair<u32, std::string_view> areas[] = {
        {kRomArea, "ABC"}, {kTestFirmwareCopy, "T"}, {kRomShadow, "stu"}, {kSecondRomBank, "xyz"}};
    const std::pair<u8, std::string_view> cases[] = {
        {0x2A, "stustu"}, {0x2B, "stustu"}, {0x2C, "stuABT"}, {0x2D, "stuABT"},
        {0xA6, "ABTABT"}, {0xE6, "stTxyT"}, {0x2E, "stuxyz"},
    };
    power_on_epson();
    // Restored as power-on left them, both banks have the test firmware, its title at 1CE3h.
    out(0x0C07, 0xA6);
    constexpr std::string_view kTitle = "Marigold Engine";
    for (const u32 bank : {kRomShadow, kSecondRomBank}) {
        const auto title = guest_area(bank + 0x11CE3, kTitle.size());
        EXPECT_EQ(Bytes(title.begin(), title.end()), Bytes(kTitle.begin(), kTitle.end())) << bank;
    }
    for (const auto& [command, expected] : cases) {
        for (const auto& [start, letters] : areas) {
            for (u32 i = 0; i < letters.size(); ++i) {
                std::ranges::fill(guest_area(start + i * kBankSize, kBankSize), letters[i]);
            }
        }
        out(kRomCopy, command);
        for (u32 i = 0; i < 6; ++i) {
            const u32 start = (i < 3 ? kRomShadow : kSecondRomBank) + i % 3 * kBankSize;
            EXPECT_EQ(std::ranges::count(guest_area(start, kBankSize), expected[i]), kBankSize)
                << "command " << int{command} << ", area " << i;
        }
    }
}

}  // namespace
}  // namespace mge::test
