// The memory map: guest memory, a table of handlers by 32 KB bank, and the accessors built on both.

#pragma once

#include <algorithm>
#include <array>
#include <span>

#include "base/types.h"
#include "core/cpu/cpu.h"

namespace mge {

// Areas of GuestMemory. Below kMainMemorySize an offset is the guest's own address.
constexpr u32 kTextVram = 0xA0000;
constexpr u32 kTextAttributes = 0xA2000;
constexpr u32 kMemorySwitches = 0xA3FE2;  // eight bytes, kMemorySwitchStride apart
constexpr u32 kMemorySwitchStride = 4;
constexpr u32 kCgWindow = 0xA4000;
constexpr u32 kPlaneB = 0xA8000;
constexpr u32 kPlaneR = 0xB0000;
constexpr u32 kPlaneG = 0xB8000;
constexpr u32 kPlaneE = 0xE0000;
constexpr u32 kPlaneSize = 0x8000;
constexpr std::array<u32, 4> kPlanes{kPlaneB, kPlaneR, kPlaneG, kPlaneE};
constexpr u32 kMemoryWindows = 0xC0000;
constexpr u32 kMemoryWindowSize = 0x4000;
constexpr u32 kMemoryWindowCount = 4;
constexpr u32 kOptionRomArea = 0xD0000;
constexpr u32 kRomArea = 0xE8000;
constexpr u32 kRomAreaSize = 0x18000;
constexpr u32 kBiosBank = 0xF8000;  // where the test firmware is banked in
constexpr u32 kMainMemorySize = 0x110000;
constexpr u32 kFontRom = 0x110000;
constexpr u32 kFontRomSize = 0x83000;
constexpr u32 kSecondPage = 0x100000;  // added to a plane's address for graphics page 1
constexpr u32 kTestFirmwareCopy = 0x1C0000;
constexpr u32 kRomShadow = 0x1C8000;
constexpr u32 kSecondRomBank = 0x1E8000;
constexpr u32 kGuestMemorySize = 0x200000;

constexpr u32 kMegabyte = 0x100000;
constexpr u32 kSegmentSize = 0x10000;
// The 80286 drives 24 address lines: a segment base near the top plus its offset comes round to the bottom.
constexpr u32 kAddressSpace = 16 * kMegabyte;

using GuestMemory = std::array<u8, kGuestMemorySize>;
extern GuestMemory guest_memory;

inline std::span<u8> guest_area(u32 offset, u32 size) {
    return std::span(guest_memory).subspan(offset, size);
}

constexpr u32 linear_address(u16 segment, u16 offset) {
    return (u32{segment} << 4) + offset;
}

// A window shows the memory at its own address until the guest maps something else.
constexpr u32 window_address(u32 window) {
    return kMemoryWindows + window * kMemoryWindowSize;
}

// A word handler gets odd addresses too, but never a word that crosses the edge of its bank.
struct MemBankHandlers {
    u8 (*read8)(u32 address);
    void (*write8)(u32 address, u8 value);
    u16 (*read16)(u32 address);
    void (*write16)(u32 address, u16 value);
    // For the banks that have one: REP STOSW's run of `count` words upward from `address`, all within the
    // bank. Each word is charged `clocks`, and then written as write16 would write it, wait included; the run
    // stops after the word that leaves the processor's remaining clocks below 0. Returns how many it wrote.
    u32 (*fill16)(u32 address, u16 value, u32 count, s32 clocks) = nullptr;
};

// For a fill16: how many of `count` words it writes when each costs `clocks` (above 0) with its wait, and
// their clocks charged.
inline u32 charge_fill(u32 count, s32 clocks) {
    const s32 remaining = cpu.remaining_clocks;
    const u32 affordable = remaining < 0 ? 1 : static_cast<u32>(remaining / clocks) + 1;
    const u32 words = std::min(count, affordable);
    cpu.remaining_clocks -= static_cast<s32>(words) * clocks;
    return words;
}

constexpr u32 kBankSize = 0x8000;
extern const MemBankHandlers kUnmappedBank;

// Gives the bank that holds `address` other handlers.
void mem_install_bank(u32 address, const MemBankHandlers& handlers);

enum class RomMap { Normal, Epson };
void mem_select_rom_map(RomMap map);

// Reallocates only when the size changes; always returns the four windows to their defaults.
void cpu_size_extmem(u32 bytes);
void cpu_free_extmem();
void mem_map_window(u32 window, u32 physical_address);

// A board's ROM of 16 KB at the address, in the memory windows' area: a write to it, while its window shows
// its own memory, is lost, as on the board. cpu_power_on forgets them all.
void mem_mark_option_rom(u32 address);
void mem_forget_option_roms();

// Below these addresses an access needs no handler. Text VRAM reads like RAM, but its writes are watched.
constexpr u32 kDirectReadEnd = kCgWindow;
constexpr u32 kDirectWriteEnd = kTextVram;
// The same for a word, whose second byte must lie below them too.
constexpr u32 kDirectWordReadEnd = kDirectReadEnd - 1;
constexpr u32 kDirectWordWriteEnd = kDirectWriteEnd - 1;

// The accessors' way for everything else: through the bank table or to extended memory. Wait clocks that a
// bank charges are taken from the processor, whoever makes the access.
u8 mem_read8_mapped(u32 address);
u16 mem_read16_mapped(u32 address);
void mem_write8_mapped(u32 address, u8 value);
void mem_write16_mapped(u32 address, u16 value);
// Up to `count` words upward from `address` by the fill16 of its bank, as far as the bank's end: how many it
// wrote, none where the bank has no fill16.
u32 mem_fill16_mapped(u32 address, u16 value, u32 count, s32 clocks);

inline u8 mem_read8(u32 address) {
    if (address < kDirectReadEnd) [[likely]] {
        return guest_memory[address];
    }
    return mem_read8_mapped(address);
}

inline u16 mem_read16(u32 address) {
    if (address < kDirectWordReadEnd) [[likely]] {
        return load_le<u16>(&guest_memory[address]);
    }
    return mem_read16_mapped(address);
}

inline void mem_write8(u32 address, u8 value) {
    if (address < kDirectWriteEnd) [[likely]] {
        guest_memory[address] = value;
    } else {
        mem_write8_mapped(address, value);
    }
}

inline void mem_write16(u32 address, u16 value) {
    if (address < kDirectWordWriteEnd) [[likely]] {
        store_le<u16>(&guest_memory[address], value);
    } else {
        mem_write16_mapped(address, value);
    }
}

// For code that is written once for u8 and u16.
template <typename T>
T mem_read(u32 address) {
    if constexpr (sizeof(T) == 1) {
        return mem_read8(address);
    } else {
        return mem_read16(address);
    }
}

template <typename T>
void mem_write(u32 address, std::type_identity_t<T> value) {
    if constexpr (sizeof(T) == 1) {
        mem_write8(address, value);
    } else {
        mem_write16(address, value);
    }
}

inline u8 mem_read8_seg(u16 segment, u16 offset) {
    return mem_read8(linear_address(segment, offset));
}

// The offset of a segment's last byte.
constexpr u16 kLastSegmentOffset = kSegmentSize - 1;

// A word at the last offset has its high byte at offset 0 of the same segment, as with the blocks below.
inline u16 mem_read16_seg(u16 segment, u16 offset) {
    if (offset == kLastSegmentOffset) [[unlikely]] {
        return make_word(mem_read8_seg(segment, offset), mem_read8_seg(segment, 0));
    }
    return mem_read16(linear_address(segment, offset));
}

inline void mem_write8_seg(u16 segment, u16 offset, u8 value) {
    mem_write8(linear_address(segment, offset), value);
}

inline void mem_write16_seg(u16 segment, u16 offset, u16 value) {
    if (offset == kLastSegmentOffset) [[unlikely]] {
        mem_write8_seg(segment, offset, low_byte(value));
        mem_write8_seg(segment, 0, high_byte(value));
        return;
    }
    mem_write16(linear_address(segment, offset), value);
}

void mem_read_linear_block(u32 address, std::span<u8> buffer);
void mem_write_linear_block(u32 address, std::span<const u8> data);
// The offset wraps within the segment.
void mem_read_seg_block(u16 segment, u16 offset, std::span<u8> buffer);
void mem_write_seg_block(u16 segment, u16 offset, std::span<const u8> data);

}  // namespace mge
