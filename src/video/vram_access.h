// Direct access to the graphics planes, for everything that draws into them.

#pragma once

#include "base/types.h"
#include "core/memory/memory.h"
#include "video/gdc/gdc.h"
#include "video/render/layers.h"
#include "video/vram.h"

namespace mge {

inline u8* vram_at(unsigned page, unsigned plane, u32 offset) {
    return &guest_memory[vram_plane_start(page, plane) + offset];
}

// The bit of dot x in its byte.
constexpr u8 vram_dot_mask(u32 x) {
    return 0x80 >> (x & 7);
}

// The bits of `fresh` where `mask` is set, and those of `old` elsewhere.
template <typename T>
constexpr T merge_bits(T old, T fresh, T mask) {
    return static_cast<T>((old & ~mask) | (fresh & mask));
}

// Changes the masked bits of the byte or word at `at`.
template <typename T>
void store_masked(u8* at, T value, T mask) {
    store_le<T>(at, merge_bits(load_le<T>(at), value, mask));
}

// `count` copies of `value` from `at` on, words four at a time.
template <typename T>
void store_run(u8* at, T value, u32 count) {
    u32 index = 0;
    if constexpr (sizeof(T) == 2) {
        const u64 four = value * u64{0x0001'0001'0001'0001};
        for (; index + 4 <= count; index += 4) {
            store_le<u64>(at + index * 2, four);
        }
    }
    for (; index < count; ++index) {
        store_le<T>(at + index * sizeof(T), value);
    }
}

// Tells the renderer that the byte or word at `offset` of some plane of the page was written.
template <typename T>
void vram_mark_written(unsigned page, u32 offset) {
    const u8 mark = page_mark(page);
    u8* marks = &vram_dirty_map[offset];
    store_le<T>(marks, load_le<T>(marks) | static_cast<T>(make_word(mark, mark)));
    gdc_flags.graphics |= mark;
}

// The same for `bytes` bytes from `offset` on, eight at a time.
inline void vram_mark_run_written(unsigned page, u32 offset, u32 bytes) {
    const u8 mark = page_mark(page);
    u8* marks = &vram_dirty_map[offset];
    u32 index = 0;
    for (; index + 8 <= bytes; index += 8) {
        store_le<u64>(marks + index, load_le<u64>(marks + index) | mark * u64{0x0101'0101'0101'0101});
    }
    for (; index < bytes; ++index) {
        marks[index] |= mark;
    }
    gdc_flags.graphics |= mark;
}

}  // namespace mge
