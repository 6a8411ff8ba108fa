/*
 * Checks where the memory functions send a guest address: to guest_memory, a bank's handlers,
 * extended memory, a window or nowhere. Words that straddle a boundary do much of the work, since
 * their two bytes must then take different routes. Processor, memory and map are globals shared by
 * the tests, so the fixture resets them for each one.
 */
#include "core/memory/memory.h"

#include <gmock/gmock.h>

#include <tuple>
#include <vector>

namespace mge {
namespace {

using testing::ElementsAre;

class MemoryMap : public testing::Test {
protected:
    MemoryMap() {
        // Tests expect 0 in bytes they have not written, such as 00006h in the first, so nothing
        // may remain from an earlier test.
        cpu_clear_all();
        cpu_power_on();
        // RomMapsDifferInWhereReadsAndWritesGo ends with the Epson map selected.
        mem_select_rom_map(RomMap::Normal);
    }
};

TEST_F(MemoryMap, AboveOneMegabyteWrapsUntilLine20IsOn) {
    // The low byte, 22h, belongs to FFFFFh; the high byte, 11h, belongs to 100000h, which wraps to
    // 0.
    mem_write16(0x0FFFFF, 0x1122);
    mem_write8(0x100005, 0x33);
    EXPECT_EQ(mem_read8(0x00000), 0x11);
    EXPECT_EQ(mem_read8(0x00005), 0x33);

    cpu.address_mask = kAddressMaskA20On;
    mem_write16(0x100005, 0x4455);
    EXPECT_EQ(mem_read16(0x100005), 0x4455);
    EXPECT_EQ(mem_read16(0x000005), 0x0033);
}

TEST_F(MemoryMap, WordsAreSplitOnlyAtTheEdgeOfABank) {
    using Call = std::tuple<std::string, u32>;
    // Static, because the handlers capture nothing and could not reach a local variable.
    static std::vector<Call> calls;
    calls.clear();
    mem_install_bank(kTextVram, {
                                    [](u32 address) -> u8 {
                                        calls.emplace_back("read8", address);
                                        return 0;
                                    },
                                    [](u32 address, u8) { calls.emplace_back("write8", address); },
                                    [](u32 address) -> u16 {
                                        calls.emplace_back("read16", address);
                                        return 0;
                                    },
                                    [](u32 address, u16) { calls.emplace_back("write16", address); },
                                });
    mem_write16(0x9FFFF, 0x1234);
    mem_write16(0xA0001, 0);
    EXPECT_EQ(mem_read16(0x9FFFF), 0x0034);
    mem_read16(0xA3FFE);
    mem_read16(0xA3FFF);
    mem_read16(0xA7FFF);
    mem_write_linear_block(0x9FFFE, std::array<u8, 3>{});
    std::array<u8, 3> buffer{};
    mem_read_linear_block(0xA3FFE, buffer);
    mem_install_bank(kTextVram, kUnmappedBank);
    // Reads that stay below A4000h never show up here, though writes there do: the word at A3FFEh
    // leaves no call, while the one at A3FFFh reaches A4000h and goes to the handler whole. At
    // 9FFFFh and A7FFFh the bank itself begins or ends, so only the byte inside it is passed on,
    // as a byte.
    EXPECT_THAT(calls, ElementsAre(Call{"write8", 0xA0000}, Call{"write16", 0xA0001}, Call{"read16", 0xA3FFF},
                                   Call{"read8", 0xA7FFF}, Call{"write8", 0xA0000}, Call{"read8", 0xA4000}));
}

TEST_F(MemoryMap, ExtendedMemoryEndsWithItsBuffer) {
    EXPECT_EQ(mem_read16(0x10FFFF), 0xFF00);
    cpu_size_extmem(kMegabyte);
    for (const u32 address : {0x10FFFFU, 0x1FFFFFU, 0x200000U, 0xFFFFFFFFU}) {
        mem_write16(address, 0x1234);
    }
    cpu_size_extmem(kMegabyte);  // the same size keeps the contents
    EXPECT_EQ(mem_read16(0x10FFFF), 0x1234);
    EXPECT_EQ(mem_read8(0x110000), 0x12);
    // The last byte of the buffer holds 34h; the 12h meant for 200000h was dropped, and reads
    // beyond the end give FFh.
    EXPECT_EQ(mem_read16(0x1FFFFF), 0xFF34);
    EXPECT_EQ(mem_read16(0x200000), 0xFFFF);
    EXPECT_EQ(guest_memory[kFontRom], 0);
}

TEST_F(MemoryMap, WindowsShowWhatFitsAndOutliveTheBuffer) {
    cpu_size_extmem(kMegabyte);
    mem_map_window(0, 0x1FC000);
    mem_map_window(1, 0x20000);
    // A window spans 4000h bytes, so this one would end at 200000h, one byte past the buffer. It
    // is refused, and C8000h still reaches guest_memory.
    mem_map_window(2, 0x1FC001);
    mem_write16(0xC3FFF, 0x1122);
    mem_write16(0xC7FFF, 0x3344);
    EXPECT_EQ(mem_read16(0xC3FFF), 0x1122);
    EXPECT_THAT(
        (std::array{mem_read8(0x1FFFFF), mem_read8(0x20000), mem_read8(0x23FFF), guest_memory[0xC8000]}),
        ElementsAre(0x22, 0x11, 0x44, 0x33));

    cpu_free_extmem();
    // The window must not go on pointing into the buffer just freed.
    EXPECT_EQ(mem_read8(0xC3FFF), 0);
}

TEST_F(MemoryMap, RomMapsDifferInWhereReadsAndWritesGo) {
    // Address 0 can stand for "nowhere" because no case reads or writes there.
    constexpr u32 kNowhere = 0;
    struct Case {
        RomMap map;
        u8 itf_bank;
        u32 address, read_from, written_to;
    };
    const std::vector<Case> cases{
        {RomMap::Normal, 0, 0xD0001, 0xD0001, kNowhere}, {RomMap::Normal, 1, 0xE8001, 0xE8001, kNowhere},
        {RomMap::Normal, 0, 0xF8001, 0xF8001, kNowhere}, {RomMap::Normal, 1, 0xF8001, 0x1F8001, kNowhere},
        {RomMap::Epson, 0, 0xD8001, 0xD8001, 0xD8001},   {RomMap::Epson, 0, 0xF8001, 0xF8001, 0xF8001},
        {RomMap::Epson, 1, 0xE8001, 0x1E8001, 0x1C8001}, {RomMap::Epson, 1, 0xF8001, 0x1F8001, 0x1D8001},
    };
    for (const auto& [map, itf_bank, address, read_from, written_to] : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << address << ' ' << read_from << ' ' << written_to);
        guest_memory.fill(0);
        mem_select_rom_map(map);
        cpu.itf_bank = itf_bank;
        cpu.epson_free_pages = 0xFFFF;  // as the EPSON model's reset leaves it without a board's ROM
        // Planted directly, since a write through the map may be dropped or land elsewhere than
        // reads come from: E8001h in the Epson map reads 1E8001h but writes 1C8001h.
        store_le<u16>(&guest_memory[read_from], 0x1234);
        EXPECT_EQ(mem_read16(address), 0x1234);
        mem_write16(address, 0x7777);
        mem_write8(address + 2, 0x77);
        // The word leaves two bytes of 77h and the byte a third; counting over the whole array
        // also catches a stray copy.
        EXPECT_EQ(std::ranges::count(guest_memory, 0x77), written_to == kNowhere ? 0 : 3);
        EXPECT_EQ(guest_memory[written_to], written_to == kNowhere ? 0 : 0x77);
    }
}

TEST_F(MemoryMap, SegmentBlocksAndWordsWrapAt64K) {
    for (const u16 segment : {0x1234, 0xC000}) {
        mem_write_seg_block(segment, 0xFFFE, std::array<u8, 4>{1, 2, 3, 4});
        EXPECT_EQ(mem_read16_seg(segment, 0xFFFE), 0x0201);
        EXPECT_EQ(mem_read16_seg(segment, 0x0000), 0x0403);
        EXPECT_EQ(mem_read16_seg(segment, 0xFFFF), 0x0302);
        std::array<u8, 3> buffer{};
        mem_read_seg_block(segment, 0xFFFF, buffer);
        EXPECT_THAT(buffer, ElementsAre(2, 3, 4));
        // 05h goes to offset FFFFh and 06h wraps to offset 0, over the 3.
        mem_write16_seg(segment, 0xFFFF, 0x0605);
        mem_read_seg_block(segment, 0xFFFE, buffer);
        EXPECT_THAT(buffer, ElementsAre(1, 5, 6));
        EXPECT_EQ(mem_read8(linear_address(segment, 0) + kSegmentSize), 0) << "nothing beyond the segment";
    }
}

}  // namespace
}  // namespace mge
