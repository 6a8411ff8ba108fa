// The handlers of the graphics banks: plain access, the GRCG's two modes, and the way into the EGC. Each
// access mode has handlers of its own, so that a change of mode costs once and an access tests nothing.
// In the templates T is u8 or u16.

#include "video/vram.h"

#include "video/crtc.h"
#include "video/egc/egc.h"
#include "video/text_bank.h"
#include "video/vram_access.h"

namespace mge {

VramAccessMode vram_access_mode;

namespace {

// The byte of the page that an address in one of the graphics banks names.
template <unsigned Page>
u8* page_byte(u32 address) {
    return &guest_memory[Page * kSecondPage + address];
}

template <unsigned Page, typename T>
T plain_read(u32 address) {
    cpu.remaining_clocks -= cpu.vram_wait_graphics;
    return load_le<T>(page_byte<Page>(address));
}

template <unsigned Page, typename T>
void plain_write(u32 address, T value) {
    cpu.remaining_clocks -= cpu.vram_wait_graphics;
    store_le<T>(page_byte<Page>(address), value);
    vram_mark_written<T>(Page, address & kPlaneOffsetMask);
}

// Calls `visit` with the place and the tile of every plane that the GRCG has enabled.
template <unsigned Page, typename T, typename Visitor>
void for_grcg_planes(u32 address, Visitor visit) {
    const u8 disabled = grcg.mode;
    // The planes lie at fixed distances from the first.
    u8* const first = vram_at(Page, 0, address & kPlaneOffsetMask);
#pragma GCC unroll 4
    for (unsigned plane = 0; plane < kPlaneCount; ++plane) {
        if ((disabled >> plane & 1) == 0) {
            visit(first + (vram_plane_start(Page, plane) - vram_plane_start(Page, 0)),
                  static_cast<T>(grcg.tiles[plane]));
        }
    }
}

// A bit is set where every enabled plane equals its tile.
template <unsigned Page, typename T>
T grcg_compare(u32 address) {
    cpu.remaining_clocks -= cpu.vram_wait_grcg;
    T differences = 0;
    for_grcg_planes<Page, T>(address, [&](const u8* at, T tile) { differences |= load_le<T>(at) ^ tile; });
    return static_cast<T>(~differences);
}

// The written value does not count: the write only says where every enabled plane takes its tile.
template <unsigned Page, typename T>
void grcg_fill(u32 address, T /*ignored*/) {
    cpu.remaining_clocks -= cpu.vram_wait_grcg;
    for_grcg_planes<Page, T>(address, [](u8* at, T tile) { store_le<T>(at, tile); });
    vram_mark_written<T>(Page, address & kPlaneOffsetMask);
}

// The written value says which dots take the tiles.
template <unsigned Page, typename T>
void grcg_modify(u32 address, T dots) {
    cpu.remaining_clocks -= cpu.vram_wait_grcg;
    if (dots != 0) {
        for_grcg_planes<Page, T>(address, [dots](u8* at, T tile) { store_masked(at, tile, dots); });
        vram_mark_written<T>(Page, address & kPlaneOffsetMask);
    }
}

// REP STOSW's runs of the three kinds of write above, each word with the wait of one.
template <unsigned Page>
u32 plain_fill_run(u32 address, u16 value, u32 count, s32 clocks) {
    const u32 words = charge_fill(count, clocks + cpu.vram_wait_graphics);
    store_run<u16>(page_byte<Page>(address), value, words);
    vram_mark_run_written(Page, address & kPlaneOffsetMask, 2 * words);
    return words;
}

template <unsigned Page>
u32 grcg_fill_run(u32 address, u16 /*ignored*/, u32 count, s32 clocks) {
    const u32 words = charge_fill(count, clocks + cpu.vram_wait_grcg);
    for_grcg_planes<Page, u16>(address, [words](u8* at, u16 tile) { store_run<u16>(at, tile, words); });
    vram_mark_run_written(Page, address & kPlaneOffsetMask, 2 * words);
    return words;
}

template <unsigned Page>
u32 grcg_modify_run(u32 address, u16 dots, u32 count, s32 clocks) {
    const u32 words = charge_fill(count, clocks + cpu.vram_wait_grcg);
    if (dots != 0) {
        for_grcg_planes<Page, u16>(address, [words, dots](u8* at, u16 tile) {
            for (u32 index = 0; index < words; ++index) {
                store_masked(at + 2 * index, tile, dots);
            }
        });
        vram_mark_run_written(Page, address & kPlaneOffsetMask, 2 * words);
    }
    return words;
}

u8 egc_read8(u32 address) {
    cpu.remaining_clocks -= cpu.vram_wait_grcg;
    return egc_vram_read_byte(address);
}

void egc_write8(u32 address, u8 value) {
    cpu.remaining_clocks -= cpu.vram_wait_grcg;
    egc_vram_write_byte(address, value);
}

// The EGC takes a word at an odd address as two bytes, in the direction of its transfer.
std::array<u32, 2> egc_byte_order() {
    const u32 first = (egc.shift & kEgcShiftDescending) != 0 ? 1 : 0;
    return {first, 1 - first};
}

u16 egc_read16(u32 address) {
    cpu.remaining_clocks -= cpu.vram_wait_grcg;
    if ((address & 1) == 0) {
        return egc_vram_read_word(address);
    }
    u16 value = 0;
    for (const u32 byte : egc_byte_order()) {
        value |= egc_vram_read_byte(address + byte) << (8 * byte);
    }
    return value;
}

void egc_write16(u32 address, u16 value) {
    cpu.remaining_clocks -= cpu.vram_wait_grcg;
    if ((address & 1) == 0) {
        egc_vram_write_word(address, value);
        return;
    }
    for (const u32 byte : egc_byte_order()) {
        egc_vram_write_byte(address + byte, low_byte(value >> (8 * byte)));
    }
}

template <unsigned Page>
MemBankHandlers graphics_handlers(VramAccessMode mode) {
    if ((mode & kVramGrcg) == 0) {
        return {plain_read<Page, u8>, plain_write<Page, u8>, plain_read<Page, u16>, plain_write<Page, u16>,
                plain_fill_run<Page>};
    }
    if ((mode & kVramEgc) != 0) {
        return {egc_read8, egc_write8, egc_read16, egc_write16};
    }
    if ((mode & kVramGrcgRmw) != 0) {
        return {plain_read<Page, u8>, grcg_modify<Page, u8>, plain_read<Page, u16>, grcg_modify<Page, u16>,
                grcg_modify_run<Page>};
    }
    return {grcg_compare<Page, u8>, grcg_fill<Page, u8>, grcg_compare<Page, u16>, grcg_fill<Page, u16>,
            grcg_fill_run<Page>};
}

}  // namespace

void mem_select_vram_mode(VramAccessMode mode) {
    const MemBankHandlers handlers =
        (mode & kVramPage1) != 0 ? graphics_handlers<1>(mode) : graphics_handlers<0>(mode);
    mem_install_bank(kTextVram, kTextBank);
    mem_install_bank(kPlaneB, handlers);
    mem_install_bank(kPlaneR, handlers);
    mem_install_bank(kPlaneG, handlers);
    mem_install_bank(kPlaneE, (mode & kVramPlaneE) != 0 ? handlers : kUnmappedBank);
}

void vram_change_access_mode(VramAccessMode mask, VramAccessMode bits) {
    vram_access_mode = merge_bits(vram_access_mode, bits, mask);
    mem_select_vram_mode(vram_access_mode);
}

void vram_reset_access_mode() {
    vram_access_mode = 0;
    mem_select_vram_mode(vram_access_mode);
}

}  // namespace mge
