// The rows of the application menu. The disabled ones are shown, but nothing stands behind them.

#pragma once

#include "frontend/ui/menu.h"

namespace mge::app_menu {

// A set of rows of which one is chosen has consecutive ids, and only the first has a name.
enum : MenuId {
    // Disabled rows below use plain numbers such as 4, 23 or 75 from the same range. A new id must
    // avoid those as well as the names here.
    kReset = 2,
    kConfigure = 3,
    kExit = 6,
    kOpenFdd1 = 7,
    kEjectFdd1 = 8,
    kOpenFdd2 = 9,
    kEjectFdd2 = 10,
    kOpenSasi1 = 11,
    kRemoveSasi1 = 12,
    kOpenSasi2 = 13,
    kRemoveSasi2 = 14,
    kDisplaySync = 28,
    kRealPalettes = 29,
    kNoWait = 30,
    // Takes 31 to 35, one id for each of its five rows, so the next name starts at 36.
    kFrameSkip = 31,
    kScreenOption = 36,
    kDpadBinding = 37,
    kButtonBinding = 40,
    kInputMode = 43,
    kLockingShift = 47,
    kLockingCtrl = 48,
    kLockingGrph = 49,
    kBeepVolume = 55,
    // Ten boards take 59 to 68, right up to kPrinterSound. One more board would collide with 69,
    // so the ids after it would have to move.
    kSoundBoard = 59,
    kPrinterSound = 69,
    kSeekSound = 70,
    // Takes 71 to 74, and the disabled Mouse row has 75.
    kMemory = 71,
    kMidiPanic = 78,
    kJoyReverse = 87,
    kJoyRapid = 88,
    kMouseRapid = 89,
    kAbout = 90,
};

// Tables that are part of another must come before it, so the innermost menus stand first and the
// bar last.
constexpr MenuTemplateRow kEmulateRows[] = {
    {"Reset", kReset},
    kSeparatorRow,
    {"Configure...", kConfigure},
    {"NewDisk...", 4, kMenuDisabled},
    {"Font...", 5, kMenuDisabled},
    kSeparatorRow,
    {"Exit", kExit},
};

// The menu counts drives from 1 and the code behind it from 0: FDD1 is drive 0.
constexpr MenuTemplateRow kFdd1Rows[] = {{"Open...", kOpenFdd1}, kSeparatorRow, {"Eject", kEjectFdd1}};
constexpr MenuTemplateRow kFdd2Rows[] = {{"Open...", kOpenFdd2}, kSeparatorRow, {"Eject", kEjectFdd2}};

// Likewise, SASI1 is unit 0 of the configured hard disks.
constexpr MenuTemplateRow kSasi1Rows[] = {{"Open...", kOpenSasi1}, kSeparatorRow, {"Remove", kRemoveSasi1}};
constexpr MenuTemplateRow kSasi2Rows[] = {{"Open...", kOpenSasi2}, kSeparatorRow, {"Remove", kRemoveSasi2}};
constexpr MenuTemplateRow kHddRows[] = {submenu_row("SASI1", kSasi1Rows), submenu_row("SASI2", kSasi2Rows)};

// The three rows from "Disp Vsync" on are independent switches, while the five frame rows after
// them form one choice. "1/3 frame" is kFrameSkip + 3 and sets skip_frames to 3; "Auto frame" sets
// 0.
constexpr MenuTemplateRow kScreenRows[] = {
    {"Window", 23, kMenuDisabled},
    {"FullScreen", 24, kMenuDisabled},
    kSeparatorRow,
    {"Normal", 25, kMenuDisabled},
    {"Left Rotated", 26, kMenuDisabled},
    {"Right Rotated", 27, kMenuDisabled},
    kSeparatorRow,
    {"Disp Vsync", kDisplaySync},
    {"Real Palettes", kRealPalettes},
    {"No Wait", kNoWait},
    {"Auto frame", kFrameSkip},
    {"Full frame", kFrameSkip + 1},
    {"1/2 frame", kFrameSkip + 2},
    {"1/3 frame", kFrameSkip + 3},
    {"1/4 frame", kFrameSkip + 4},
    kSeparatorRow,
    {"Screen option...", kScreenOption},
};

// The offsets match the values in kChoices, so "Tenkey" stores a binding of 2.
constexpr MenuTemplateRow kCursorRows[] = {
    {"Default", kDpadBinding},
    {"Cursor", kDpadBinding + 1},
    {"Tenkey", kDpadBinding + 2},
};

constexpr MenuTemplateRow kButtonRows[] = {
    {"Default", kButtonBinding},
    {"RET/SPACE", kButtonBinding + 1},
    {"Z / X", kButtonBinding + 2},
};

// The first four rows are one choice, in the order of the input modes listed in kChoices. The
// mechanical keys are separate switches, and several can be on at once.
constexpr MenuTemplateRow kKeyboardRows[] = {
    {"Keyboard", kInputMode},
    {"JoyKey-1", kInputMode + 1},
    {"JoyKey-2", kInputMode + 2},
    {"Mouse-Key", kInputMode + 3},
    kSeparatorRow,
    {"mechanical SHIFT", kLockingShift},
    {"mechanical CTRL", kLockingCtrl},
    {"mechanical GRPH", kLockingGrph},
};

// The offset is also the volume, from 0 for "off" to 3 for "high".
constexpr MenuTemplateRow kBeepRows[] = {
    {"off", kBeepVolume},
    {"low", kBeepVolume + 1},
    {"mid", kBeepVolume + 2},
    {"high", kBeepVolume + 3},
};

// The rows must keep the order of the board list in kChoices: kSoundBoard + 4 picks the fifth
// value, Board26And86. "JAST SOUND" and "Seek Sound" are switches of their own and can be on
// beside any board.
constexpr MenuTemplateRow kSoundBoardRows[] = {
    {"Disable boards", kSoundBoard},
    {"PC-9801-14", kSoundBoard + 1},
    {"PC-9801-26K", kSoundBoard + 2},
    {"PC-9801-86", kSoundBoard + 3},
    {"PC-9801-26K + 86", kSoundBoard + 4},
    {"PC-9801-86 + ADPCM", kSoundBoard + 5},
    {"PC-9801-118", kSoundBoard + 6},
    {"Speak board", kSoundBoard + 7},
    {"Spark board", kSoundBoard + 8},
    {"AMD-98", kSoundBoard + 9},
    {"JAST SOUND", kPrinterSound},
    kSeparatorRow,
    {"Seek Sound", kSeekSound},
};

// Here the offset is not the value stored. The rows stand for 0, 1, 3 and 7 megabytes of extended
// memory, so "7.6MB", at offset 3, stores 7.
constexpr MenuTemplateRow kMemoryRows[] = {
    {"640KB", kMemory},
    {"1.6MB", kMemory + 1},
    {"3.6MB", kMemory + 2},
    {"7.6MB", kMemory + 3},
};

constexpr MenuTemplateRow kDeviceRows[] = {
    submenu_row("Cursor", kCursorRows),
    submenu_row("Button", kButtonRows),
    kSeparatorRow,
    submenu_row("Keyboard", kKeyboardRows),
    submenu_row("Beep", kBeepRows),
    submenu_row("SoundBoard", kSoundBoardRows),
    submenu_row("Memory", kMemoryRows),
    {"Mouse", 75, kMenuDisabled},
    kSeparatorRow,
    {"Serial option...", 76, kMenuDisabled},
    kSeparatorRow,
    {"MIDI option...", 77, kMenuDisabled},
    {"MIDI Panic", kMidiPanic},
    kSeparatorRow,
    {"Sound option...", 79, kMenuDisabled},
};

// "Alt+F4" has no disabled flag of its own, but the row that leads to this submenu is disabled in
// kOtherRows.
constexpr MenuTemplateRow kShortcutRows[] = {{"Alt+Enter", 83, kMenuDisabled}, {"Alt+F4", 84}};

// "Mouse Rapid" is disabled, yet its id is among the switches, so its check mark still follows the
// setting.
constexpr MenuTemplateRow kOtherRows[] = {
    {"BMP Save...", 80, kMenuDisabled},
    {"S98 logging...", 81, kMenuDisabled},
    {"Calendar...", 82, kMenuDisabled},
    submenu_row("Shortcut Key", kShortcutRows, kMenuDisabled),
    {"Clock Disp", 85, kMenuDisabled},
    {"Frame Disp", 86, kMenuDisabled},
    {"Joy Reverse", kJoyReverse},
    {"Joy Rapid", kJoyRapid},
    {"Mouse Rapid", kMouseRapid, kMenuDisabled},
    kSeparatorRow,
    {"About...", kAbout},
};

// The root of the tree, which appmenu_create hands to the toolkit. A table that cannot be reached
// from here does not appear.
constexpr MenuTemplateRow kBar[] = {
    submenu_row("Emulate", kEmulateRows), submenu_row("FDD1", kFdd1Rows),
    submenu_row("FDD2", kFdd2Rows),       submenu_row("HDD", kHddRows),
    submenu_row("Screen", kScreenRows),   submenu_row("Device", kDeviceRows),
    submenu_row("Other", kOtherRows),
};

}  // namespace mge::app_menu
