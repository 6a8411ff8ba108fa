// Video memory as the processor sees it: where text and graphics lie in the guest's memory, and the access
// mode that decides which handlers serve the graphics banks.

#pragma once

#include <array>

#include "base/types.h"

namespace mge {

// Text VRAM: 4096 cells of a code word and, on the even addresses of a second block, an attribute byte.
constexpr u32 kTextCodeBase = 0xA0000;
constexpr u32 kTextAttributeBase = 0xA2000;
constexpr u32 kMemorySwitchArea = 0xA3FE0;  // the last attributes; every second one is a memory switch
constexpr u32 kCgWindowBase = 0xA4000;
constexpr u32 kCgWindowEnd = 0xA5000;

// Graphics VRAM: two pages of four planes. A byte holds eight dots, the leftmost in bit 7, and plane p gives
// bit p of a dot's colour.
constexpr unsigned kPlaneB = 0;
constexpr unsigned kPlaneR = 1;
constexpr unsigned kPlaneG = 2;
constexpr unsigned kPlaneE = 3;
constexpr unsigned kPlaneCount = 4;
constexpr std::array<u32, kPlaneCount> kPlaneBase = {0xA8000, 0xB0000, 0xB8000, 0xE0000};
constexpr u32 kPlaneSize = 0x8000;
constexpr u32 kPlaneOffsetMask = kPlaneSize - 1;
constexpr u32 kVramBytesPerLine = 80;
constexpr u32 kVramPageStride = 0x100000;  // page 1 lies this far above page 0 in GuestMemory

using PlaneWords = std::array<u16, kPlaneCount>;

// Where a plane of page 0 or 1 starts in GuestMemory.
constexpr u32 vram_plane_start(unsigned page, unsigned plane) {
    return page * kVramPageStride + kPlaneBase[plane];
}

// Every value is safe to load from a state file.
using VramAccessMode = u32;
constexpr VramAccessMode kVramPage1 = 0x01;
constexpr VramAccessMode kVramEgc = 0x02;  // reaches the processor's accesses only together with kVramGrcg
constexpr VramAccessMode kVramGrcgRmw = 0x04;
constexpr VramAccessMode kVramGrcg = 0x08;
constexpr VramAccessMode kVramPlaneE = 0x10;  // 16 colours: plane E is mapped

extern VramAccessMode vram_access_mode;

// Installs the handlers of the text bank and those that `mode` chooses for the graphics banks.
void mem_select_vram_mode(VramAccessMode mode);
// Gives the bits of `mask` in the access mode the values they have in `bits`, and installs its handlers.
void vram_change_access_mode(VramAccessMode mask, VramAccessMode bits);
void vram_reset_access_mode();

}  // namespace mge
