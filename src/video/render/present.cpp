// The output converters, and the presentation that chooses among them. They write through the lock's two
// steps, so a rotated screen needs no code of its own.

#include "video/render/present.h"

#include <algorithm>

#include "core/host.h"
#include "core/settings/config.h"
#include "video/gdc/gdc.h"
#include "video/render/layers.h"
#include "video/render/palette.h"

namespace mge {

ScreenChangeFlags screen_change_flags;

namespace {

struct PresentContext {
    const u8* layer_a = nullptr;  // the only layer shown, or the graphics
    const u8* layer_b = nullptr;  // the text, when both are shown
    ScreenLock dest;
    u32 line = 0;            // the next layer line to convert
    LineDirtyFlags dirty{};  // 0 leaves a line of the screen alone
};

// --- Lines. A source gives the host palette entry of each dot of a layer line.

constexpr auto kBlank = [](const PresentContext&, u32) {
    return [](u32) { return kPaletteTextOverGraphics; };
};

constexpr auto kOneLayer = [](const PresentContext& context, u32 line) {
    return [a = context.layer_a + line * kLayerWidth](u32 x) { return kPaletteGraphics + a[x]; };
};

constexpr auto kTwoLayers = [](const PresentContext& context, u32 line) {
    return [a = context.layer_a + line * kLayerWidth, b = context.layer_b + line * kLayerWidth](u32 x) {
        return kPaletteGraphics + (a[x] | b[x]);
    };
};

// The odd lines of 200-line graphics have their own text, over the background or the line above, dimmed.
constexpr auto kSkippedBlank = [](const PresentContext&, u32) {
    return [](u32) { return kPaletteBackground; };
};

template <const u8* PresentContext::*Text>
constexpr auto kSkippedText = [](const PresentContext& context, u32 line) {
    return [text = context.*Text + line * kLayerWidth](u32 x) { return text[x] >> 4; };
};

constexpr auto kSkippedDim = [](const PresentContext& context, u32 line) {
    return
        [above = context.layer_a + (line - 1) * kLayerWidth](u32 x) { return kPaletteSkipLine + above[x]; };
};

constexpr auto kSkippedTextOverDim = [](const PresentContext& context, u32 line) {
    return [text = kSkippedText<&PresentContext::layer_b>(context, line),
            dim = kSkippedDim(context, line)](u32 x) { return text(x) != 0 ? text(x) : dim(x); };
};

template <typename EntryAt>
void write_line(const ScreenLock dest, u32 y, EntryAt entry_at) {
    u8* const pixels = dest.pixels + static_cast<std::ptrdiff_t>(y) * dest.y_step;
    for (s32 x = 0; x < dest.width; x += 4) {  // widths are whole characters
        for (s32 dot = x; dot < x + 4; ++dot) {
            store_le<u16>(pixels + dot * dest.x_step, host_palette[entry_at(dot)]);
        }
    }
}

// --- Converters. Each takes the context from its line up to `end`.

using Converter = void (*)(PresentContext& context, u32 end);

// Each layer line becomes `Scans` lines of the screen.
template <const auto& Source, u32 Scans>
void convert_lines(PresentContext& context, u32 end) {
    for (u32& line = context.line; line < end; ++line) {
        for (u32 scan = 0; scan < Scans && context.dirty[line] != 0; ++scan) {
            write_line(context.dest, line * Scans + scan, Source(context, line));
        }
    }
}

enum class OddLine { Independent, EchoesEven };

template <const auto& Even, const auto& Odd, OddLine Kind>
void convert_pairs(PresentContext& context, u32 end) {
    for (u32& line = context.line; line < end; line += 2) {
        const bool even_dirty = context.dirty[line] != 0;
        if (even_dirty) {
            write_line(context.dest, line, Even(context, line));
        }
        if (context.dirty[line + 1] != 0 || (even_dirty && Kind == OddLine::EchoesEven)) {
            write_line(context.dest, line + 1, Odd(context, line + 1));
        }
    }
}

constexpr Converter present_fill_background = convert_lines<kBlank, 1>;
constexpr Converter present_one_layer = convert_lines<kOneLayer, 1>;
constexpr Converter present_two_layers = convert_lines<kTwoLayers, 1>;
constexpr Converter present_text_paired =
    convert_pairs<kOneLayer, kSkippedText<&PresentContext::layer_a>, OddLine::Independent>;
constexpr Converter present_graph_paired_blank =
    convert_pairs<kOneLayer, kSkippedBlank, OddLine::Independent>;
constexpr Converter present_both_paired_blank =
    convert_pairs<kTwoLayers, kSkippedText<&PresentContext::layer_b>, OddLine::Independent>;
constexpr Converter present_graph_paired_dim = convert_pairs<kOneLayer, kSkippedDim, OddLine::EchoesEven>;
constexpr Converter present_both_paired_dim =
    convert_pairs<kTwoLayers, kSkippedTextOverDim, OddLine::EchoesEven>;
constexpr Converter present_fill_background_double = convert_lines<kBlank, 2>;
constexpr Converter present_one_layer_double = convert_lines<kOneLayer, 2>;
constexpr Converter present_two_layers_double = convert_lines<kTwoLayers, 2>;

// The converter table is indexed by a group plus the layers shown.
constexpr unsigned kShowText = 1;
constexpr unsigned kShowGraphics = 2;
constexpr unsigned kGroupNormal = 0;
constexpr unsigned kGroupPairedBlank = 4;
constexpr unsigned kGroupPairedDim = 8;
constexpr unsigned kGroupDoubleScan = 12;

const std::array<Converter, 16>& present_get_converters() {
    // clang-format off
    static constexpr std::array<Converter, 16> kConverters = {
        present_fill_background, present_one_layer, present_one_layer, present_two_layers,
        present_fill_background, present_text_paired, present_graph_paired_blank, present_both_paired_blank,
        present_fill_background, present_text_paired, present_graph_paired_dim, present_both_paired_dim,
        present_fill_background_double, present_one_layer_double, present_one_layer_double, present_two_layers_double,
    };
    // clang-format on
    return kConverters;
}

unsigned converter_group() {
    if (gdc.is_double_scan()) {
        return kGroupDoubleScan;
    }
    if ((gdc.mode1 & kMode1Lines200) != 0) {
        return machine_config.skip_line ? kGroupPairedDim : kGroupPairedBlank;
    }
    return kGroupNormal;
}

unsigned shown_layers() {
    const bool text = (gdc_flags.text & kLayerShown) != 0;
    const bool graphics = (gdc_flags.graphics & kLayerShown) != 0;
    // Monochrome graphics get their colours from the text, and go off with it.
    if ((gdc.mode1 & kMode1DisplayOn) == 0 || (!text && (gdc.mode1 & kMode1Monochrome) != 0)) {
        return 0;
    }
    return (text ? kShowText : 0) | (graphics ? kShowGraphics : 0);
}

// Takes over the marks of the layers shown. Those of the others stay for later.
PresentContext make_context(const ScreenLock& lock, unsigned layers) {
    PresentContext context{.dest = lock};
    u8 wanted = kLineForced;
    if ((layers & kShowText) != 0) {
        context.layer_a = context.layer_b = screen_layers.text.data();
        wanted |= kLineText;
    }
    if ((layers & kShowGraphics) != 0) {
        context.layer_a = screen_layers.graphics[gdc_flags.display_page].data();
        wanted |= page_mark(gdc_flags.display_page);
    }
    for (u32 line = 0; line < kLayerHeight; ++line) {
        context.dirty[line] = line_dirty_flags[line] & wanted;
        line_dirty_flags[line] &= ~wanted;
    }
    return context;
}

// --- Palette changes within the frame

bool has_palette_bands() {
    return gdc.is_analog() && (gdc.mode1 & kMode1Monochrome) == 0 && palette_log.is_open();
}

// The clock that a palette event carries when it happens as the beam reaches a line.
s64 clock_at_line(u32 line, u32 lines) {
    constexpr s64 kTimingBias = 30;
    const s64 lines_left =
        machine_config.real_palette_timing - kTimingBias + (gdc.text.sync[5] >> 2) + lines - line;
    return lines_left * gdc.line_clocks;
}

// Replays the log against the beam, two lines at a time, and converts each band in the colours it had.
ScreenChangeFlags present_bands(Converter convert, PresentContext& context, u32 lines) {
    AnalogPalette colours = palette_log.start_palette;
    std::span<const PaletteEvent> events = std::span(palette_log.events).first(palette_log.event_count);
    u32 last_band = 0;
    for (u32 line = 2; line < lines && !events.empty(); line += 2) {
        // The first pair of lines to begin after a change still has the old colours.
        const s64 clock = clock_at_line(line - 2, lines);
        if (events.front().clock > clock) {
            palette_show_analog(colours);
            convert(context, line);
            last_band = line;
        }
        for (; !events.empty() && events.front().clock > clock; events = events.subspan(1)) {
            bytes_of(colours)[events.front().slot] = events.front().value;
        }
    }
    palette_show_analog(colours);
    convert(context, lines);

    // Whatever was shown in other colours than the machine now has is presented again in the next frame.
    const HostPalette shown_last = host_palette;
    palette_show_analog(gdc.analog_palette);
    if (palette_log.retrace_pending != 0 || host_palette != shown_last) {
        return kScreenPresentAll;
    }
    for (u32 line = 0; line < last_band; ++line) {
        line_dirty_flags[line] |= kLineForced;
    }
    return last_band != 0 ? kScreenChanged : 0;
}

}  // namespace

ScreenChangeFlags present_frame(bool full) {
    if (full) {
        lines_mark_all_forced();
    }
    const ScreenLock* lock = hostscr_lock();
    if (lock == nullptr) {
        return 0;
    }
    const unsigned layers = shown_layers();
    const unsigned group = converter_group();
    const Converter convert = present_get_converters()[group + layers];
    const u32 lines = group == kGroupDoubleScan ? lock->height / 2 : lock->height;
    PresentContext context = make_context(*lock, layers);

    ScreenChangeFlags owed = 0;
    if (has_palette_bands()) {
        owed = present_bands(convert, context, lines);
    } else {
        convert(context, lines);
    }
    hostscr_unlock(lock);
    return owed;
}

void present_all_next_frame() {
    screen_change_flags |= kScreenPresentAll;
}

ScreenChangeFlags present_repaint_all() {
    hostscr_invalidate_keyboard();
    palette_refresh(true);
    disp_check_mode_change();
    return present_frame(true);
}

void present_blank_screen() {
    if (const ScreenLock* lock = hostscr_lock()) {
        PresentContext context{.dest = *lock};
        context.dirty.fill(kLineForced);
        present_fill_background(context, lock->height);
        hostscr_unlock(lock);
    }
}

}  // namespace mge
