// Where things stand in the ROM area, E8000h-FFFFFh. The x86 sources in rom/ assert the same addresses.
#pragma once

#include "base/types.h"

namespace mge::rom {

constexpr u16 kBasicSegment = 0xE800;
constexpr u16 kLioSegment = 0xF990;
constexpr u16 kBiosSegment = 0xFD80;

constexpr u32 kBasicBase = kBasicSegment * 16U;
constexpr u32 kLioBase = kLioSegment * 16U;
constexpr u32 kBiosBase = kBiosSegment * 16U;

// Offsets in the BIOS segment.
constexpr u16 kVectorOffsets = 0x0040;  // 32 words: the handlers of vectors 00h-1Fh
constexpr u16 kChecksumSpare = 0x03B2;  // a byte of the stub that only the checksum uses
constexpr u16 kKeyTables = 0x0E00;
constexpr u16 kKeyTableSize = 0x60;

// A floppy parameter table has 8 bytes for each sector length code 0-3: {last sector, gap, sectors to
// format, format gap} for MFM, then for FM. Each is reached through four words, one for each unit.
constexpr u16 kFloppyTableSize = 32;
constexpr u16 kFloppyTable144 = 0x1980;
constexpr u16 kFloppyTableHigh = 0x1AB7;
constexpr u16 kFloppyTableDouble = 0x1ADF;
constexpr u16 kFloppyPointers144 = 0x2361;
constexpr u16 kFloppyPointersHigh = 0x1AAF;
constexpr u16 kFloppyPointersDouble = 0x1AD7;

// The cells, by their offset in the BIOS segment. Each begins with the NOP that enters bios_trap.
constexpr u16 kCellReset = 0x0080;
constexpr u16 kCellReinit = 0x0084;
constexpr u16 kCellKeyboard = 0x0088;
constexpr u16 kCellSerialReceive = 0x008C;
constexpr u16 kCellFloppy640K = 0x0090;
constexpr u16 kCellFloppy1M = 0x0094;
constexpr u16 kCellInt18 = 0x0098;
constexpr u16 kCellInt19 = 0x009C;
constexpr u16 kCellInt19Status = 0x00A0;
constexpr u16 kCellInt1a = 0x00A4;
constexpr u16 kCellInt1b = 0x00A8;
constexpr u16 kCellInt1c = 0x00AC;
constexpr u16 kCellInt1f = 0x00B0;
constexpr u16 kCellFloppyWait = 0x00B4;
constexpr u16 kCellBootstrap = 0x27E8;
constexpr u16 kCellBootLoad = 0x27EC;  // loads the boot sector and returns

// Linear addresses in the LIO image.
constexpr u32 kLioCells = kLioBase + 0x50;
constexpr u32 kLioCellSize = 4;
constexpr u32 kLioCellCount = 17;
constexpr u32 kLioWaitCell = kLioBase + 0x94;
constexpr u32 kLioGlyphs = kLioBase + 0xA0;  // 16 bytes each: 7Ch, 7Eh, 80h-9Fh, E0h-FFh

}  // namespace mge::rom
