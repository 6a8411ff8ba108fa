// Video memory as the processor sees it: how the graphics planes are arranged, and the access
// mode that decides which handlers serve the graphics banks.

#pragma once

#include <array>

#include "base/types.h"
#include "core/memory/memory.h"

namespace mge {

// Graphics VRAM has two pages of four planes, numbered 0 to 3 in the order of kPlanes: B, R, G, E. A byte
// holds eight dots, the leftmost in bit 7, and plane p gives bit p of a dot's colour.
constexpr unsigned kPlaneCount = kPlanes.size();
constexpr u32 kPlaneOffsetMask = kPlaneSize - 1;
constexpr u32 kVramBytesPerLine = 80;

using PlaneWords = std::array<u16, kPlaneCount>;

// Where plane 0-3 of page 0 or 1 starts in GuestMemory.
constexpr u32 vram_plane_start(unsigned page, unsigned plane) {
    return page * kSecondPage + kPlanes[plane];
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
