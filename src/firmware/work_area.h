// The BIOS work area, guest memory 0400h-05FFh, and the memory switches.
//
// These addresses are a public interface of the machine: DOS and applications read and write them
// directly, so the services keep no copy and trust nothing that they find there.
#pragma once

#include "base/types.h"
#include "core/memory/memory.h"

namespace mge {

namespace work {

// The machine.
constexpr u32 kExtendedMemory = 0x401;  // below 16 MB, in units of 128 KB
constexpr u32 kHighMemory = 0x594;      // word: above 16 MB, in MB

constexpr u32 kSystemType = 0x480;
constexpr u8 kSystemType286 = 0x01;
constexpr u8 kSystemTypeDualFloppy = 0x10;  // one interface serves both densities
constexpr u8 kSystemTypeSasi = 0x80;

constexpr u32 kBiosFlags0 = 0x500;
constexpr u8 kBiosFlags0Always = 0x01;
constexpr u8 kBiosFlags0Floppy1M = 0x02;

// Bit 3 stays clear, as on every machine of normal resolution: the machine's DOS reads it, and bit 0 of
// 0500h, to tell which kind of machine it runs on.
constexpr u32 kBiosFlags1 = 0x501;
constexpr u8 kBiosFlags1MemorySize = 0x07;  // in units of 128 KB, less one
constexpr u8 kBiosFlags1Always = 0x20;
constexpr u8 kBiosFlags1V30 = 0x40;
constexpr u8 kBiosFlags1Clock2MHz = 0x80;  // the 1.9968 MHz clock family

// Six bytes of code that switch the ROM bank, which code in the ROM cannot do under its own feet.
constexpr u32 kBankSwitchCode = 0x4F8;

// Keyboard.
constexpr u32 kKeyBuffer = 0x502;  // 16 words: key code high, character low
constexpr u32 kKeyBufferEnd = 0x522;
constexpr u32 kKeyTable = 0x522;  // word: offset of the current table, in the segment of the tables
constexpr u32 kKeyReadPosition = 0x524;
constexpr u32 kKeyWritePosition = 0x526;
constexpr u32 kKeyCount = 0x528;
constexpr u32 kKeyBitmap = 0x52A;  // 16 bytes, one bit for each key that is down
constexpr u32 kShiftState = 0x53A;
constexpr u8 kShiftStateShift = 0x01;
constexpr u8 kShiftStateCaps = 0x02;
constexpr u8 kShiftStateKana = 0x04;
constexpr u8 kShiftStateGrph = 0x08;
constexpr u8 kShiftStateCtrl = 0x10;
constexpr u32 kKeyTablesPointer = 0x5C6;  // far pointer to the first table, which a driver may change

// Text screen.
constexpr u32 kCursorLines = 0x53B;  // lines in a row, less one: first byte of the cursor form
constexpr u32 kCrtMode = 0x53C;
constexpr u8 kCrtMode20Rows = 0x01;
constexpr u8 kCrtMode40Columns = 0x02;
constexpr u8 kCrtModeBlockGraphics = 0x04;
constexpr u8 kCrtModeDotAccess = 0x08;  // the character generator is lent to the processor
constexpr u8 kCrtModeCursorSet = 0x40;
constexpr u8 kCrtMode400Lines = 0x80;
constexpr u32 kCursorBlink = 0x53D;
constexpr u32 kAreaCount = 0x53D;  // shares its byte with the cursor blink
constexpr u32 kAreaList = 0x53E;   // far pointer
constexpr u32 kFirstArea = 0x547;
constexpr u32 kTextStart = 0x548;
constexpr u32 kTextLength = 0x54A;

// Graphics screen.
constexpr u32 kGraphicsFlags = 0x54C;
constexpr u8 kGraphicsFlagsExtended = 0x01;  // DIP switch 1-8: the extended (analog) graphics mode
constexpr u8 kGraphicsFlagsGrcg = 0x02;
constexpr u8 kGraphicsFlags16Colours = 0x04;
constexpr u8 kGraphicsFlagsAlways = 0x08;
constexpr u8 kGraphicsFlags400LineDisplay = 0x40;
constexpr u8 kGraphicsFlagsDisplayOn = 0x80;

constexpr u32 kGraphicsMode = 0x54D;
constexpr u8 kGraphicsModeDrawing = 0x03;    // the last drawing mode
constexpr u8 kGraphicsModeFastClock = 0x04;  // the graphic GDC runs at 5 MHz, for 400 lines
constexpr u8 kGraphicsModeFlashDraw = 0x08;  // it draws during the display period too
constexpr u8 kGraphicsModeAlways = 0x10;
constexpr u8 kGraphicsModeFastClockAllowed = 0x20;
constexpr u8 kGraphicsModeEgc = 0x40;

constexpr u32 kDrawingPattern = 0x54E;  // 8 bytes

// Disks.
constexpr u32 kDiskHooks = 0x4B0;      // by device kind: high byte of the segment of its expansion ROM, or 0
constexpr u32 kDiskEquipment = 0x55C;  // word
constexpr u16 kDiskEquipmentFloppy1M = 0x000F;
constexpr u16 kDiskEquipmentHardDisks = 0x0F00;
constexpr u16 kDiskEquipmentFloppy640K = 0xF000;
constexpr u32 kBootDevice = 0x584;
constexpr u32 kFloppy144Drives = 0x5AE;

constexpr u32 kFloppyMotorTimer1M = 0x485;
constexpr u32 kFloppyMode1M = 0x493;       // by unit: bits 0-3 two-sided, bits 4-7 clear to double-step
constexpr u32 kFloppyInterrupt1M = 0x55E;  // bits 0-3, by unit
constexpr u32 kFloppyResults1M = 0x564;    // 8 bytes a unit
constexpr u32 kFloppyTablesHigh = 0x5F8;   // far pointer to the four units' table pointers

constexpr u32 kFloppyMotorTimer640K = 0x5D7;
constexpr u32 kFloppyMode640K = 0x5CA;
constexpr u32 kFloppyInterrupt640K = 0x55F;  // bits 4-7, by unit
constexpr u32 kFloppyResults640K = 0x5D0;
constexpr u32 kFloppySeekResults640K = 0x5D8;  // 2 bytes a unit
constexpr u32 kFloppyTablesDouble = 0x5CC;

// Serial port and interval timer.
constexpr u32 kSerialBlock = 0x556;  // far pointer to the guest's control block
constexpr u32 kSerialShift = 0x55B;
constexpr u8 kSerialShiftShifted = 0x10;
constexpr u8 kSerialShiftEnabled = 0x80;
constexpr u32 kSerialDelete = 0x5C1;
constexpr u8 kSerialDeleteDropped = 0x01;
constexpr u32 kTimerCount = 0x58A;  // word: periods of 10 ms left

// The LIO graphics library keeps its state in the caller's data segment: these are offsets from DS.
constexpr u16 kLioState = 0x620;
constexpr u16 kLioColourMode = 0xA08;
constexpr u16 kLioGlyph = 0x104C;  // a size word, then the glyph

}  // namespace work

// The battery-backed memory switches, numbered 1 to 8, lie at the end of the text attributes.
constexpr u32 memory_switch_address(u32 number) {
    return kMemorySwitches + kMemorySwitchStride * (number - 1);
}

}  // namespace mge
