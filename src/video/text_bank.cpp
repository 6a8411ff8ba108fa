// The bank at A0000h. Text VRAM has 4096 cells: a code word in one block and, on the even addresses of the
// next, an attribute byte. Then comes the character generator's window; the rest of the bank is read-only.

#include "video/text_bank.h"

#include "video/font/cg_window.h"
#include "video/font/font_rom.h"
#include "video/gdc/gdc.h"
#include "video/render/layers.h"

namespace mge {
namespace {

constexpr u32 kCgWindowEnd = kCgWindow + 0x1000;

constexpr bool is_odd(u32 address) {
    return (address & 1) != 0;
}

constexpr bool is_memory_switch(u32 address) {
    return address >= kMemorySwitches && (address - kMemorySwitches) % kMemorySwitchStride == 0;
}

// The window repeats every 32 bytes: 16 lines of one glyph half on the even addresses, another on the odd.
u8& window_byte(u32 address) {
    const u32 glyph = is_odd(address) ? cg_window.odd_offset : cg_window.even_offset;
    return font_rom()[glyph + address / 2 % kGlyphLines];
}

u8 load(u32 address) {
    return address >= kCgWindow && address < kCgWindowEnd ? window_byte(address) : guest_memory[address];
}

void store_in_cell(u32 address, u8 value) {
    guest_memory[address] = value;
    text_dirty_map[address / 2 & kTextCellMask] = 1;
    gdc_flags.text |= kLayerWritten;
}

void store(u32 address, u8 value) {
    if (address < kTextAttributes) {
        store_in_cell(address, value);
    } else if (address < kCgWindow) {
        const bool locked = is_memory_switch(address) && gdc_flags.switch_write_permit == 0;
        if (!is_odd(address) && !locked) {
            store_in_cell(address, value);
        }
    } else if (address < kCgWindowEnd && is_odd(address) && (cg_window.flags & CGW_WRITABLE) != 0) {
        window_byte(address) = value;
        cgwindow_mark_user_glyphs_changed();
    }
}

u8 text_read8(u32 address) {
    cpu.remaining_clocks -= cpu.vram_wait_text;
    return load(address);
}

void text_write8(u32 address, u8 value) {
    cpu.remaining_clocks -= cpu.vram_wait_text;
    store(address, value);
}

// A word is its two bytes for the wait of one.
u16 text_read16(u32 address) {
    return make_word(text_read8(address), load(address + 1));
}

void text_write16(u32 address, u16 value) {
    text_write8(address, low_byte(value));
    store(address + 1, high_byte(value));
}

}  // namespace

constexpr MemBankHandlers kTextBank = {text_read8, text_write8, text_read16, text_write16};

}  // namespace mge
