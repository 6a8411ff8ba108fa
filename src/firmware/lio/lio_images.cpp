// The LIO commands that move images between the screen and the guest's memory: get, put and the character.
//
// An image buffer holds the width and the height as words, and then for each line a row of whole bytes for
// each plane that it stores, the first dot in bit 7.

#include "firmware/lio/lio_commands.h"
#include "firmware/rom_layout.h"
#include "firmware/service.h"
#include "firmware/text_bios.h"
#include "firmware/work_area.h"
#include "video/vram_access.h"

namespace mge {
namespace {

constexpr u32 kGetByteClocks = 12;
constexpr u32 kPutByteClocks = 30;
constexpr u32 kImageHeaderSize = 4;
constexpr u32 kLeastColourPlanes = 3;

struct ImageBuffer {
    u16 offset;
    u16 segment;
    u16 size;
};

struct GetBlock {
    LioCorners corners;
    ImageBuffer buffer;
};

enum class PutOperation : u8 { Set, Reset, Or, And, Xor };

// An image's set dots stand for the foreground colour, its clear dots for the background colour.
struct PutStyle {
    PutOperation operation;
    u8 own_colours;  // nonzero: the next two count, and not those of the work area
    u8 foreground;
    u8 background;
};

struct PutBlock {
    s16 x;
    s16 y;
    ImageBuffer buffer;
    PutStyle style;
};
static_assert(sizeof(GetBlock) == 14 && sizeof(PutBlock) == 14);

struct CharacterBlock {
    s16 x;
    s16 y;
    u16 code;
    PutStyle style;
};

struct Image {
    FarPointer rows;
    u16 width;
    u16 height;
    bool has_planes;  // false: one row serves every plane of a line
};

// A row as it lies in VRAM can straddle one more byte than the screen has in a line.
using Row = std::array<u8, kVramBytesPerLine + 1>;

constexpr u32 bytes_for(u32 dots) {
    return (dots + 7) / 8;
}

// The bits of the last byte of so many dots.
constexpr u8 last_byte_mask(u32 dots) {
    return low_byte(0xFF80 >> (dots - 1) % 8);
}

bool lies_inside(const Rect& area, const Rect& clip) {
    return rect_intersection(area, clip) == area;
}

Row fetch_row(const u8* vram, u32 first_dot, u32 width) {
    Row row{};
    const u32 bytes = bytes_for(width);
    for (u32 i = 0; i < bytes; ++i) {
        row[i] = high_byte(make_word(vram[i + 1], vram[i]) << first_dot);
    }
    row[bytes - 1] &= last_byte_mask(width);
    return row;
}

enum class DotAction : u8 { Keep, Set, Clear, Invert };

// What an operation does to a plane's dots where the colour has, or lacks, the plane's bit.
DotAction action_of(PutOperation operation, bool colour_bit) {
    switch (operation) {
        case PutOperation::Set:
            return colour_bit ? DotAction::Set : DotAction::Clear;
        case PutOperation::Reset:
            return colour_bit ? DotAction::Clear : DotAction::Set;
        case PutOperation::Or:
            return colour_bit ? DotAction::Set : DotAction::Keep;
        case PutOperation::And:
            return colour_bit ? DotAction::Keep : DotAction::Clear;
        case PutOperation::Xor:
            return colour_bit ? DotAction::Invert : DotAction::Keep;
    }
    return DotAction::Keep;
}

// Applies the action to the dots of `vram` that are set in the row, or to those that are clear in it.
void apply_to_row(u8* vram, u32 first_dot, u32 width, const Row& row, bool set_dots, DotAction action) {
    const u32 bytes = bytes_for(first_dot + width);
    for (u32 i = 0; i < bytes; ++i) {
        const u8 source = low_byte(make_word(row[i], i > 0 ? row[i - 1] : 0) >> first_dot);
        u8 dots = set_dots ? source : ~source;
        dots &= i == 0 ? 0xFF >> first_dot : 0xFF;
        dots &= i == bytes - 1 ? last_byte_mask(first_dot + width) : 0xFF;
        const u8 result = action == DotAction::Invert ? ~vram[i] : action == DotAction::Set ? 0xFF : 0x00;
        store_masked(&vram[i], result, dots);
    }
}

// Returns how many passes over the row that took.
u32 put_row(const LioDrawState& state, u8* vram, u32 first_dot, u32 width, const Row& row,
            const PutStyle& style, unsigned plane) {
    u32 passes = 0;
    for (const bool set_dots : {true, false}) {
        const u8 colour = set_dots ? style.foreground : style.background;
        const DotAction action = action_of(style.operation, state.lights(colour, plane));
        if (action != DotAction::Keep) {
            apply_to_row(vram, first_dot, width, row, set_dots, action);
            ++passes;
        }
    }
    return passes;
}

// Works on the planes of the screen: on a monochrome screen the one plane, which any colour but 0 lights.
LioResult put_image(LioDrawState& state, Point at, const Image& image, const PutStyle& style) {
    const Rect area = {at.x, at.y, at.x + image.width, at.y + image.height};
    if (!lies_inside(area, state.clip)) {
        return LioResult::BadParameter;
    }
    if (area.empty()) {
        return LioResult::Success;
    }

    const u32 row_bytes = bytes_for(image.width);
    const u32 first_dot = at.x % 8;
    u16 source = image.rows.offset;
    Row row{};
    for (s32 y = area.top; y < area.bottom; ++y) {
        const u32 offset = state.offset_of(at.x, y);
        for (const unsigned plane : state.planes) {
            if (plane == state.planes.front() || image.has_planes) {
                mem_read_seg_block(image.rows.segment, source, std::span(row).first(row_bytes));
                source += row_bytes;
            }
            const u32 passes =
                put_row(state, vram_at(state.page, plane, offset), first_dot, image.width, row, style, plane);
            state.drawing_clocks += passes * row_bytes * kPutByteClocks;
        }
        for (u32 i = 0; i < bytes_for(first_dot + image.width); ++i) {
            vram_mark_written<u8>(state.page, offset + i);
        }
    }
    return LioResult::Success;
}

PutStyle with_default_colours(PutStyle style, const LioDrawState& state) {
    if (style.own_colours == 0) {
        style.foreground = state.work.foreground;
        style.background = state.work.background;
    }
    return style;
}

// The library has its own glyphs for the single-byte codes that the half-width rows of the font lack.
std::optional<u32> own_glyph_index(u16 code) {
    if (code == '|' || code == '~') {
        return code == '|' ? 0 : 1;
    }
    if ((code >= 0x80 && code <= 0x9F) || (code >= 0xE0 && code <= 0xFF)) {
        return (code & 0x3F) + 2;
    }
    return std::nullopt;
}

// 00h-FFh are half-width characters, 100h-1FFh the 8x8 set, and the rest JIS codes.
u16 font_code_of(u16 code) {
    constexpr u16 kHalfWidthAscii = 0x2900;
    constexpr u16 kHalfWidthKana = 0x2A00;
    if (code < 0x100) {
        return (code < 0x80 ? kHalfWidthAscii : kHalfWidthKana) + (code & 0x7F);
    }
    return code < 0x200 ? low_byte(code) : code;
}

// Leaves the size word and the glyph in the caller's data segment.
Image stage_glyph(u16 code) {
    const FarPointer rows = {cpu.ds(), work::kLioGlyph + 2};
    u16 size = kGlyphSize8x16;  // as the library's own glyphs are
    if (const std::optional<u32> index = own_glyph_index(code)) {
        std::array<u8, 16> glyph{};
        mem_read_linear_block(rom::kLioGlyphs + *index * glyph.size(), glyph);
        mem_write16_seg(cpu.ds(), work::kLioGlyph, size);
        mem_write_seg_block(rows.segment, rows.offset, glyph);
    } else {
        size = bios_read_font({cpu.ds(), work::kLioGlyph}, font_code_of(code));
    }
    return {rows, static_cast<u16>(high_byte(size) * 8), static_cast<u16>(low_byte(size) * 8), false};
}

}  // namespace

LioResult lio_get(LioDrawState& state) {
    lio_prepare_draw(state);
    const auto [corners, buffer] = lio_read_parameters<GetBlock>();
    const Rect area = corners.rect();
    if (area.empty() || !lies_inside(area, state.clip)) {
        return LioResult::BadParameter;
    }
    const u32 row_bytes = bytes_for(area.width());
    const u32 total = row_bytes * area.height() * state.planes.size();
    if (buffer.size < kImageHeaderSize + total) {
        return LioResult::BadParameter;
    }

    bios_store(FarPointer{buffer.segment, buffer.offset},
               std::array{static_cast<u16>(area.width()), static_cast<u16>(area.height())});
    u16 destination = buffer.offset + kImageHeaderSize;
    for (s32 y = area.top; y < area.bottom; ++y) {
        for (const unsigned plane : state.planes) {
            const Row row = fetch_row(vram_at(state.page, plane, state.offset_of(area.left, y)),
                                      area.left % 8, area.width());
            mem_write_seg_block(buffer.segment, destination, std::span(row).first(row_bytes));
            destination += row_bytes;
        }
    }
    state.drawing_clocks += total * kGetByteClocks;
    return LioResult::Success;
}

LioResult lio_put(LioDrawState& state) {
    lio_prepare_draw(state);
    const auto [x, y, buffer, style] = lio_read_parameters<PutBlock>();
    const FarPointer rows = {buffer.segment, static_cast<u16>(buffer.offset + kImageHeaderSize)};
    const auto [width, height] = bios_load<std::array<u16, 2>>({buffer.segment, buffer.offset});
    const u32 plane_bytes = bytes_for(width) * height;
    if (buffer.size < kImageHeaderSize + plane_bytes) {
        return LioResult::BadParameter;
    }

    // Nothing but the size of its buffer tells a coloured image from a monochrome one, and a monochrome
    // screen takes only the first plane of either.
    if (style.own_colours != 0 || state.is_monochrome() ||
        buffer.size < kImageHeaderSize + kLeastColourPlanes * plane_bytes) {
        return put_image(state, {x, y}, {rows, width, height, false}, with_default_colours(style, state));
    }
    const PutStyle each_plane_as_stored = {style.operation, 0, 0x0F, 0x00};
    return put_image(state, {x, y}, {rows, width, height, true}, each_plane_as_stored);
}

LioResult lio_character(LioDrawState& state) {
    lio_prepare_draw(state);
    const auto [x, y, code, style] = lio_read_parameters<CharacterBlock>();
    return put_image(state, {x, y}, stage_glyph(code), with_default_colours(style, state));
}

}  // namespace mge
