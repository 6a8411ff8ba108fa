// The memory map. The first megabyte is 32 banks with a set of handlers each; the 64 KB above it share the
// handlers of the first two banks, which conventional memory never needs. Extended memory follows.
// Not emulated: parity and wait states of RAM. The video memory installs its own handlers.

#include "core/memory/memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace mge {

GuestMemory guest_memory;

namespace {

constexpr u32 kBankCount = kMegabyte / kBankSize;
constexpr u32 kOptionRomAreaEnd = kPlaneE;
constexpr u32 kExtmemSpareBytes = 16;
constexpr u8 kUnmappedByte = 0xFF;

// Most kinds of bank only say where the byte of an address lies.
using Locator = u8* (*)(u32 address);

u8* in_place(u32 address) {
    return &guest_memory[address];
}

u8* behind_a20_gate(u32 address) {
    return &guest_memory[address & cpu.address_mask];
}

// Which of the four windows at C0000h-CFFFFh shows the address.
constexpr u32 window_of(u32 address) {
    return address / kMemoryWindowSize % kMemoryWindowCount;
}

u8* in_window(u32 address) {
    return cpu.mem_window[window_of(address)] + address % kMemoryWindowSize;
}

u8* in_rom_bank(u32 address) {
    return &guest_memory[cpu.itf_bank != 0 ? address - kRomArea + kSecondRomBank : address];
}

u8* in_rom_shadow(u32 address) {
    return &guest_memory[cpu.itf_bank != 0 ? address - kRomArea + kRomShadow : address];
}

// Where a write to a board's ROM lands, to be lost.
u8 rom_write_sink;

// The EPSON model's own RAM in the option ROM area answers only in the 4 KB pages that no board's ROM
// holds; a write to a ROM's page goes nowhere.
constexpr u32 kEpsonRamPageSize = 0x1000;

u8* in_epson_ram(u32 address) {
    const u32 page = (address - kOptionRomArea) / kEpsonRamPageSize;
    return (cpu.epson_free_pages >> page & 1) != 0 ? &guest_memory[address] : &rom_write_sink;
}

// Bit n: the memory that window n shows while nothing else is mapped in it holds a board's ROM.
u8 option_rom_windows;

u8* in_window_written(u32 address) {
    const u32 window = window_of(address);
    const bool shows_own_memory = cpu.mem_window[window] == &guest_memory[window_address(window)];
    return shows_own_memory && (option_rom_windows >> window & 1) != 0 ? &rom_write_sink : in_window(address);
}

// The two bytes of a word are located one by one, since they can lie in different windows.
template <Locator kRead, Locator kWrite = kRead>
constexpr MemBankHandlers kReadWriteBank{
    .read8 = [](u32 address) { return *kRead(address); },
    .write8 = [](u32 address, u8 value) { *kWrite(address) = value; },
    .read16 = [](u32 address) { return make_word(*kRead(address), *kRead(address + 1)); },
    .write16 =
        [](u32 address, u16 value) {
            *kWrite(address) = low_byte(value);
            *kWrite(address + 1) = high_byte(value);
        },
};

constexpr MemBankHandlers without_writes(MemBankHandlers bank) {
    bank.write8 = [](u32, u8) {};
    bank.write16 = [](u32, u16) {};
    return bank;
}

}  // namespace

constexpr MemBankHandlers kUnmappedBank = without_writes({
    .read8 = [](u32) { return kUnmappedByte; },
    .write8 = nullptr,
    .read16 = [](u32) { return make_word(kUnmappedByte, kUnmappedByte); },
    .write16 = nullptr,
});

namespace {

constexpr MemBankHandlers kRamBank = kReadWriteBank<in_place>;
constexpr MemBankHandlers kMaskedRamBank = kReadWriteBank<behind_a20_gate>;
constexpr MemBankHandlers kWindowBank = kReadWriteBank<in_window, in_window_written>;
constexpr MemBankHandlers kReadOnlyBank = without_writes(kRamBank);
constexpr MemBankHandlers kEpsonRamBank = kReadWriteBank<in_place, in_epson_ram>;
constexpr MemBankHandlers kWritableRomBank = kReadWriteBank<in_rom_bank, in_rom_shadow>;
constexpr MemBankHandlers kRomBank = without_writes(kWritableRomBank);

constexpr u32 bank_of(u32 address) {
    return address / kBankSize % kBankCount;
}

struct MemBankTable {
    std::array<decltype(MemBankHandlers::read8), kBankCount> read8{};
    std::array<decltype(MemBankHandlers::write8), kBankCount> write8{};
    std::array<decltype(MemBankHandlers::read16), kBankCount> read16{};
    std::array<decltype(MemBankHandlers::write16), kBankCount> write16{};
    std::array<decltype(MemBankHandlers::fill16), kBankCount> fill16{};

    constexpr MemBankTable() {
        install(0, kMegabyte, kUnmappedBank);
        install(0, kSegmentSize, kMaskedRamBank);
        install(kSegmentSize, kTextVram, kRamBank);
        install(kMemoryWindows, kOptionRomArea, kWindowBank);
        select_rom_map(RomMap::Normal);
    }

    constexpr void install(u32 start, u32 end, const MemBankHandlers& handlers) {
        for (u32 address = start; address < end; address += kBankSize) {
            const u32 bank = bank_of(address);
            read8[bank] = handlers.read8;
            write8[bank] = handlers.write8;
            read16[bank] = handlers.read16;
            write16[bank] = handlers.write16;
            fill16[bank] = handlers.fill16;
        }
    }

    constexpr void select_rom_map(RomMap map) {
        if (map == RomMap::Epson) {
            install(kOptionRomArea, kOptionRomAreaEnd, kEpsonRamBank);
            install(kRomArea, kMegabyte, kWritableRomBank);
        } else {
            install(kOptionRomArea, kOptionRomAreaEnd, kReadOnlyBank);
            install(kRomArea, kBiosBank, kReadOnlyBank);
            install(kBiosBank, kMegabyte, kRomBank);
        }
    }
};

constinit MemBankTable banks;

// From calloc, so that the megabytes which a guest never touches cost the host nothing.
std::unique_ptr<u8, decltype([](u8* block) { std::free(block); })> extmem_owner;

u8* default_window(u32 window) {
    return &guest_memory[window_address(window)];
}

void reset_windows() {
    for (u32 window = 0; window < kMemoryWindowCount; ++window) {
        cpu.mem_window[window] = default_window(window);
    }
}

u8 extmem_read(u32 address) {
    const u32 offset = address - kMegabyte;
    return offset < cpu.extmem_size ? cpu.extmem[offset] : kUnmappedByte;
}

void extmem_write(u32 address, u8 value) {
    const u32 offset = address - kMegabyte;
    if (offset < cpu.extmem_size) {
        cpu.extmem[offset] = value;
    }
}

bool word_is_within_bank(u32 address) {
    return address < kMainMemorySize && (address + 1) % kBankSize != 0;
}

// How many of the `size` bytes from `address` on lie below `end`.
std::size_t bytes_below(u32 end, u32 address, std::size_t size) {
    return address < end ? std::min<std::size_t>(size, end - address) : 0;
}

// Cuts a block where its offset wraps, and hands each piece to `transfer` with its linear address.
template <typename Byte>
void transfer_in_segment(u16 segment, u16 offset, std::span<Byte> block,
                         void (*transfer)(u32, std::span<Byte>)) {
    while (!block.empty()) {
        const std::size_t size = bytes_below(kSegmentSize, offset, block.size());
        transfer(linear_address(segment, offset), block.first(size));
        block = block.subspan(size);
        offset = 0;
    }
}

}  // namespace

void mem_install_bank(u32 address, const MemBankHandlers& handlers) {
    banks.install(address, address + 1, handlers);
}

void mem_mark_option_rom(u32 address) {
    if (address >= kMemoryWindows && address < kMemoryWindows + kMemoryWindowCount * kMemoryWindowSize) {
        option_rom_windows |= 1U << (address - kMemoryWindows) / kMemoryWindowSize;
    }
}

void mem_forget_option_roms() {
    option_rom_windows = 0;
}

void mem_select_rom_map(RomMap map) {
    banks.select_rom_map(map);
}

void cpu_size_extmem(u32 bytes) {
    if (bytes != cpu.extmem_size) {
        cpu_free_extmem();
        if (bytes != 0) {
            extmem_owner.reset(static_cast<u8*>(std::calloc(std::size_t{bytes} + kExtmemSpareBytes, 1)));
        }
        cpu.extmem = extmem_owner.get();
        cpu.extmem_size = extmem_owner ? bytes : 0;
    }
    reset_windows();
}

void cpu_free_extmem() {
    extmem_owner.reset();
    cpu.extmem = nullptr;
    cpu.extmem_size = 0;
    reset_windows();
}

void mem_map_window(u32 window, u32 physical_address) {
    window %= kMemoryWindowCount;
    if (physical_address < kMainMemorySize) {
        cpu.mem_window[window] = &guest_memory[physical_address];
    } else if (const u32 offset = physical_address - kMegabyte;
               offset + kMemoryWindowSize <= cpu.extmem_size) {
        cpu.mem_window[window] = cpu.extmem + offset;
    } else {
        cpu.mem_window[window] = default_window(window);
    }
}

u8 mem_read8_mapped(u32 address) {
    if (address >= kAddressSpace) [[unlikely]] {
        return mem_read8(address % kAddressSpace);
    }
    return address < kMainMemorySize ? banks.read8[bank_of(address)](address) : extmem_read(address);
}

void mem_write8_mapped(u32 address, u8 value) {
    if (address >= kAddressSpace) [[unlikely]] {
        mem_write8(address % kAddressSpace, value);
    } else if (address < kMainMemorySize) {
        banks.write8[bank_of(address)](address, value);
    } else {
        extmem_write(address, value);
    }
}

namespace {

// The word that straddles the start of extended memory ignores the A20 gate.
constexpr u32 kLastMainAddress = kMainMemorySize - 1;

// A word that straddles two banks goes as two bytes. Out of line, so that the handler of a whole word is
// reached by a jump.
[[gnu::noinline]] u16 mem_read16_straddling(u32 address) {
    const u8 low = address == kLastMainAddress ? guest_memory[address] : mem_read8_mapped(address);
    return make_word(low, mem_read8_mapped(address + 1));
}

[[gnu::noinline]] void mem_write16_straddling(u32 address, u16 value) {
    if (address == kLastMainAddress) {
        guest_memory[address] = low_byte(value);
    } else {
        mem_write8_mapped(address, low_byte(value));
    }
    mem_write8_mapped(address + 1, high_byte(value));
}

}  // namespace

u16 mem_read16_mapped(u32 address) {
    if (word_is_within_bank(address)) [[likely]] {
        return banks.read16[bank_of(address)](address);
    }
    return mem_read16_straddling(address);
}

void mem_write16_mapped(u32 address, u16 value) {
    if (word_is_within_bank(address)) [[likely]] {
        banks.write16[bank_of(address)](address, value);
        return;
    }
    mem_write16_straddling(address, value);
}

u32 mem_fill16_mapped(u32 address, u16 value, u32 count, s32 clocks) {
    const u32 words_in_bank = (kBankSize - address % kBankSize) / 2;
    const auto fill = banks.fill16[bank_of(address)];
    if (address >= kMainMemorySize || fill == nullptr || words_in_bank == 0 || count == 0) {
        return 0;
    }
    return fill(address, value, std::min(count, words_in_bank), clocks);
}

void mem_read_linear_block(u32 address, std::span<u8> buffer) {
    const std::size_t direct = bytes_below(kDirectReadEnd, address, buffer.size());
    if (direct != 0) {
        std::memmove(buffer.data(), &guest_memory[address], direct);
    }
    for (std::size_t i = direct; i < buffer.size(); ++i) {
        buffer[i] = mem_read8(address + i);
    }
}

void mem_write_linear_block(u32 address, std::span<const u8> data) {
    const std::size_t direct = bytes_below(kDirectWriteEnd, address, data.size());
    if (direct != 0) {
        std::memmove(&guest_memory[address], data.data(), direct);
    }
    for (std::size_t i = direct; i < data.size(); ++i) {
        mem_write8(address + i, data[i]);
    }
}

void mem_read_seg_block(u16 segment, u16 offset, std::span<u8> buffer) {
    transfer_in_segment(segment, offset, buffer, mem_read_linear_block);
}

void mem_write_seg_block(u16 segment, u16 offset, std::span<const u8> data) {
    transfer_in_segment(segment, offset, data, mem_write_linear_block);
}

}  // namespace mge
