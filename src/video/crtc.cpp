// The registers of the CRT controller and of the GRCG, which share the ports 70h-7Eh. What the GRCG does to
// an access is in vram.cpp.

#include "video/crtc.h"

#include <algorithm>

#include "core/iobus/iobus.h"
#include "core/settings/settings.h"
#include "video/gdc/gdc.h"

namespace mge {

// Handlers on eight even ports write the CRT controller's registers and the GRCG's mode and tiles.
// A changed register marks the text layer for redrawing, while a mode write is translated into
// access flags for video memory. Power-on clears both states and then runs the soft reset, which
// sets the default row shape and switches the GRCG off.
CrtcRegisters crtc;
GrcgState grcg;

namespace {

constexpr Port kCrtcPorts = 0x70;
constexpr u8 kCrtcRegisterMask = 0x1F;
constexpr u8 kChipLevelMask = 0x03;

constexpr u8 kGrcgModeRmw = 0x40;
constexpr u8 kGrcgModeOn = 0x80;

enum CrtcRegister : u8 { kPl, kBl, kCl, kSsl };

void set_register(unsigned index, u8 value) {
    u8& reg = bytes_of(crtc)[index];
    // Masking before the comparison keeps a write that differs only in the unused upper bits from
    // causing a redraw.
    value &= kCrtcRegisterMask;
    if (reg != value) {
        reg = value;
        gdc_flags.text |= kLayerRedraw;
    }
}

void crtc_write_register(Port port, u8 value) {
    // 70h gives register 0, 72h gives 1 and 7Ah gives 5.
    set_register(port >> 1 & 7, value);
}

void set_grcg_mode(u8 mode) {
    const VramAccessMode access =
        ((mode & kGrcgModeOn) != 0 ? kVramGrcg : 0) | ((mode & kGrcgModeRmw) != 0 ? kVramGrcgRmw : 0);
    grcg.mode = mode;
    // A mode write restarts the tile sequence, so the next tile byte goes to the first plane.
    grcg.tile_index = 0;
    grcg.drawing_mode = grcg.chip_level >= kChipLevelImprovedGrcg ? access : 0;
    vram_change_access_mode(kVramGrcg | kVramGrcgRmw, access);
}

void grcg_write_mode(Port /*port*/, u8 value) {
    if (grcg.chip_level != kChipLevelNone) {
        set_grcg_mode(value);
    }
}

u8 grcg_read_mode(Port /*port*/) {
    return grcg.mode;
}

void grcg_write_tile(Port /*port*/, u8 value) {
    grcg.tiles[grcg.tile_index] = make_word(value, value);
    // One port fills the tiles of all planes in turn, then starts over.
    grcg.tile_index = (grcg.tile_index + 1) % kPlaneCount;
}

}  // namespace

bool is_loadable(const CrtcRegisters& registers) {
    return std::ranges::all_of(bytes_of(registers), [](u8 reg) { return reg <= kCrtcRegisterMask; });
}

bool is_loadable(const GrcgState& state) {
    return state.tile_index < kPlaneCount;
}

void crtc_set_row_shape(u8 pl, u8 bl, u8 cl) {
    set_register(kPl, pl);
    set_register(kBl, bl);
    set_register(kCl, cl);
    set_register(kSsl, 0);
}

void crtc_soft_reset() {
    const u8 row_lines = (machine_config.dip[0] & kDip1Lines200) != 0 ? 8 : 16;
    crtc_set_row_shape(0, row_lines - 1, row_lines);
    // Needed because set_register flags only values that change.
    gdc_flags.text |= kLayerRedraw;

    grcg.tiles = {};
    set_grcg_mode(0);
}

void crtc_power_on() {
    crtc = {};
    grcg = {};
    // Must follow the clearing and precede the reset, where set_grcg_mode reads the level.
    grcg.chip_level = machine_config.charger_level & kChipLevelMask;
    crtc_soft_reset();
}

void crtc_attach_ports() {
    constexpr std::array<IoWriteHandler, 8> kWriters = {
        crtc_write_register, crtc_write_register, crtc_write_register, crtc_write_register,
        crtc_write_register, crtc_write_register, grcg_write_mode,     grcg_write_tile};
    constexpr std::array<IoReadHandler, 8> kReaders = {nullptr, nullptr, nullptr,        nullptr,
                                                       nullptr, nullptr, grcg_read_mode, nullptr};
    ioport_attach_writers_10bit(kCrtcPorts, kPortRowMask, kWriters);
    ioport_attach_readers_10bit(kCrtcPorts, kPortRowMask, kReaders);
}

}  // namespace mge
