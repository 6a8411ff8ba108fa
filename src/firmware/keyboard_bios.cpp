// The keyboard BIOS. Its whole state is in the work area, where programs also read and change it.

#include "firmware/keyboard_bios.h"

#include <algorithm>
#include <array>

#include "core/cpu/cpu.h"
#include "core/memory/memory.h"
#include "devices/key_state.h"
#include "firmware/ports.h"
#include "firmware/rom_layout.h"
#include "firmware/service.h"
#include "firmware/work_area.h"

namespace mge {

namespace {

constexpr u8 kKeyXfer = 0x35;
constexpr u8 kKeyHome = 0x3E;
constexpr u8 kKeyNfer = 0x51;  // the last key with its own place in the tables
constexpr u8 kKeyClear = 0x5E;

constexpr u8 kF1Entry = 0x56;
constexpr u8 kNoCharacter = 0xFF;
constexpr u16 kClearWord = 0xAE00;  // as SHIFT and HOME

constexpr u32 kKeyBufferWords = (work::kKeyBufferEnd - work::kKeyBuffer) / 2;

// The first six tables are indexed by the bits of SHIFT, CAPS and KANA.
constexpr u8 kTableGrph = 6;
constexpr u8 kTableCtrl = 7;

// Memory switch 6 mirrors SHIFT, CAPS and KANA in its top three bits.
constexpr unsigned kSwitch6ShiftBit = 5;
constexpr u8 kSwitch6Others = 0x1F;

// A pulse on the keyboard's reset line, then the receiver on.
constexpr auto kResetKeyboard = std::to_array<PortWrite>(
    {{port::kKeyboardControl, 0x3A}, {port::kKeyboardControl, 0x32}, {port::kKeyboardControl, 0x16}});

// What a key press puts into the buffer, or kNoKey.
u16 translate_key(u8 code) {
    if (code == kKeyClear) {
        return kClearWord;
    }
    const bool function_key = code >= kKeyF1 && code < kKeyShift;
    if (code > kKeyNfer && !function_key) {
        return kNoKey;
    }
    // A keyboard driver may have put tables of its own in place of the ROM's.
    const u32 table =
        linear_address(bios_read_pointer(work::kKeyTablesPointer).segment, mem_read16(work::kKeyTable));
    const u8 entry = mem_read8(table + (function_key ? code - kKeyF1 + kF1Entry : code));
    if (entry == kNoCharacter) {
        return kNoKey;
    }
    const bool entry_is_code = function_key || code == kKeyXfer || code == kKeyHome || code == kKeyNfer;
    return entry_is_code ? make_word(0, entry) : make_word(entry, code);
}

// Moves one of the buffer's two positions on by a word.
void advance_position(u32 position) {
    const u32 next = mem_read16(position) + 2;
    mem_write16(position, next >= work::kKeyBufferEnd ? work::kKeyBuffer : next);
}

void queue_key(u16 word) {
    const u8 count = mem_read8(work::kKeyCount);
    if (word == kNoKey || count >= kKeyBufferWords) {
        return;
    }
    mem_write8(work::kKeyCount, count + 1);
    mem_write16(mem_read16(work::kKeyWritePosition), word);
    advance_position(work::kKeyWritePosition);
}

u8 table_for(u8 shift_state) {
    if ((shift_state & work::kShiftStateCtrl) != 0) {
        return kTableCtrl;
    }
    if ((shift_state & work::kShiftStateGrph) != 0) {
        return kTableGrph;
    }
    // Kana have no capitals.
    const bool kana = (shift_state & work::kShiftStateKana) != 0;
    return shift_state & (work::kShiftStateShift | (kana ? work::kShiftStateKana : work::kShiftStateCaps));
}

}  // namespace

void bios_init_keyboard() {
    bios_write_ports(kResetKeyboard);
    std::ranges::fill(guest_area(work::kKeyBuffer, work::kShiftState + 1 - work::kKeyBuffer), 0);
    mem_write16(work::kKeyTable, rom::kKeyTables);
    mem_write16(work::kKeyReadPosition, work::kKeyBuffer);
    mem_write16(work::kKeyWritePosition, work::kKeyBuffer);
    bios_write_pointer(work::kKeyTablesPointer, {rom::kBiosSegment, rom::kKeyTables});
}

void bios_int09_keyboard() {
    const bool pressed = (cpu.al() & kKeyBreak) == 0;
    const u8 code = cpu.al() & kKeyCodeMask;
    const u8 bit = 1U << (code % 8);

    bios_set_bits(work::kKeyBitmap + code / 8, bit, pressed);
    if (code >= kKeyShift && code <= kKeyCtrl) {  // their bits in the bitmap are those of the shift state
        bios_set_bits(work::kShiftState, bit, pressed);
        bios_select_key_table();
    } else if (pressed) {
        queue_key(translate_key(code));
    }
}

bool bios_key_waiting() {
    return mem_read8(work::kKeyCount) != 0;
}

u16 bios_peek_key() {
    return bios_key_waiting() ? mem_read16(mem_read16(work::kKeyReadPosition)) : kNoKey;
}

u16 bios_read_key() {
    const u16 word = bios_peek_key();
    if (bios_key_waiting()) {
        mem_write8(work::kKeyCount, mem_read8(work::kKeyCount) - 1);
        advance_position(work::kKeyReadPosition);
    }
    return word;
}

void bios_select_key_table() {
    const u8 shift_state = mem_read8(work::kShiftState);
    bios_set_memory_switch(6, (bios_memory_switch(6) & kSwitch6Others) | shift_state << kSwitch6ShiftBit);
    const u16 first_table = bios_read_pointer(work::kKeyTablesPointer).offset;
    mem_write16(work::kKeyTable, first_table + table_for(shift_state) * rom::kKeyTableSize);
}

}  // namespace mge
