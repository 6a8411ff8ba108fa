// The host's virtual key codes that the tests press through the rig's window procedure. A letter or a digit
// is its own character ('A', '0').

#pragma once

#include "base/types.h"

namespace mge::test {

constexpr u8 kVirtualReturn = 0x0D;
constexpr u8 kVirtualShift = 0x10;
constexpr u8 kVirtualCtrl = 0x11;
constexpr u8 kVirtualAlt = 0x12;    // GRPH
constexpr u8 kVirtualPause = 0x13;  // STOP
constexpr u8 kVirtualCaps = 0x14;
constexpr u8 kVirtualKana = 0x15;
constexpr u8 kVirtualEscape = 0x1B;
constexpr u8 kVirtualSpace = 0x20;
constexpr u8 kVirtualHome = 0x24;  // HOME/CLR
constexpr u8 kVirtualLeft = 0x25;
constexpr u8 kVirtualUp = 0x26;
constexpr u8 kVirtualRight = 0x27;
constexpr u8 kVirtualDown = 0x28;
constexpr u8 kVirtualF1 = 0x70;
constexpr u8 kVirtualF5 = 0x74;
constexpr u8 kVirtualF8 = 0x77;
constexpr u8 kVirtualF12 = 0x7B;
// The signs, at their places on a Japanese keyboard.
constexpr u8 kVirtualColon = 0xBA;
constexpr u8 kVirtualMinus = 0xBD;
constexpr u8 kVirtualPeriod = 0xBE;
constexpr u8 kVirtualYen = 0xDC;  // where a PC-98 has its backslash

}  // namespace mge::test
