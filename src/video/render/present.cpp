// The output converters, and the presentation that chooses among them. They write through the lock's two
// steps, so a rotated screen needs no code of its own.

#include "video/render/present.h"

#include <algorithm>

#include "base/byte_shuffles.h"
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
    const u8* layer_b = nullptr;  // the text, whenever it is shown
    ScreenLock dest;
    u32 line = 0;            // the next layer line to convert
    LineDirtyFlags dirty{};  // 0 leaves a line of the screen alone
};

// --- Dots. Each converter turns the bytes of the layers into host palette entries by one of these rules.

enum class Dots {
    Background,      // nothing is shown: text colour 0, black or an LCD's first grey
    Blank,           // an odd line of 200-line graphics, with nothing of its own: the background entry
    OneLayer,        // the only layer shown
    TwoLayers,       // the graphics with the text over them
    Text,            // an odd line of 200-line graphics: its own text
    Dimmed,          // an odd line of 200-line graphics: the line above, dimmed
    TextOverDimmed,  // its own text, and the line above, dimmed, where it has none
};

// `graphics` and `text` are the dot's bytes in layer_a and layer_b; on an odd line of 200-line graphics the
// graphics byte is that of the line above. layer_b holds the text whenever it is shown, alone or not.
template <Dots Rule>
constexpr unsigned entry_of(u8 graphics, u8 text) {
    switch (Rule) {
        case Dots::Background:
            return kPaletteTextOverGraphics;
        case Dots::Blank:
            return kPaletteBackground;
        case Dots::OneLayer:
            return kPaletteGraphics + graphics;
        case Dots::TwoLayers:
            return kPaletteGraphics + (graphics | text);
        case Dots::Text:
            return text >> 4;
        case Dots::Dimmed:
            return kPaletteSkipLine + graphics;
        case Dots::TextOverDimmed:
            return (text >> 4) != 0 ? text >> 4 : kPaletteSkipLine + graphics;
    }
}

// What a layer that is not shown gives to the rules that do not read it.
constexpr std::array<u8, kLayerWidth> kNoLayer{};

const u8* layer_line(const u8* layer, u32 line) {
    return layer != nullptr ? layer + line * kLayerWidth : kNoLayer.data();
}

// Where no text is shown over them, the dots are those of the graphics alone, colours 0-15, and two are
// converted at once. The table holds the pixels of every pair of colours, indexed by the two layer bytes as a
// word; the converters make it from the host palette when they start.
constexpr u16 kColourPair = 0x0F0F;
std::array<u32, kColourPair + 1> graphics_pairs;

void make_graphics_pairs() {
    for (u32 left = 0; left < kGraphicsColourCount; ++left) {
        for (u32 right = 0; right < kGraphicsColourCount; ++right) {
            graphics_pairs[make_word(left, right)] =
                host_palette[kPaletteGraphics + left] | host_palette[kPaletteGraphics + right] << 16;
        }
    }
}

// Rules that convert two dots at once take their pixels from the palette as it stands when they start.
template <Dots Rule>
void prepare_rule() {
    if constexpr (Rule == Dots::TwoLayers) {
        make_graphics_pairs();
    }
}

constexpr s32 kDotsAtOnce = 8;  // in an upright line, whose pixels lie side by side

void write_graphics_dots(u8* pixels, const u8* graphics) {
    for (s32 x = 0; x < kDotsAtOnce; x += 4) {
        const u64 left = graphics_pairs[load_le<u16>(graphics + x) & kColourPair];
        const u64 right = graphics_pairs[load_le<u16>(graphics + x + 2) & kColourPair];
        store_le<u64>(pixels + x * sizeof(u16), left | right << 32);
    }
}

// Four pixels to a store.
template <Dots Rule>
void write_dots(u8* pixels, const u8* graphics, const u8* text) {
    for (s32 x = 0; x < kDotsAtOnce; x += 4) {
        u64 four = 0;
#pragma GCC unroll 4
        for (s32 i = 0; i < 4; ++i) {
            four |= u64{host_palette[entry_of<Rule>(graphics[x + i], text[x + i])]} << 16 * i;
        }
        store_le<u64>(pixels + x * sizeof(u16), four);
    }
}

// Eight dots, by the pairs of graphics colours where no text is over them.
template <Dots Rule>
void write_dots_of(u8* pixels, const u8* graphics, const u8* text) {
    if (Rule == Dots::TwoLayers && load_le<u64>(text) == 0) {
        write_graphics_dots(pixels, graphics);
    } else {
        write_dots<Rule>(pixels, graphics, text);
    }
}

template <Dots Rule>
void write_row(u8* pixels, s32 width, const u8* graphics, const u8* text, s32 x = 0) {
    for (; x + kDotsAtOnce <= width; x += kDotsAtOnce) {
        write_dots_of<Rule>(pixels + x * sizeof(u16), graphics + x, text + x);
    }
    for (; x < width; ++x) {
        store_le<u16>(pixels + x * sizeof(u16), host_palette[entry_of<Rule>(graphics[x], text[x])]);
    }
}

#if defined(MGE_HAS_BYTE_SHUFFLES)
// On a processor with byte shuffles sixteen dots go at once. A palette of sixteen entries fits in two
// registers, one of the low bytes of its pixels and one of the high bytes, and one shuffle of each looks up
// sixteen dots. The graphics colours are one such palette, and the text colours over the graphics another,
// indexed by the text byte's top four bits: every entry of a text colour over graphics is that colour,
// whatever lies beneath.
struct ShuffledPalette {
    __m128i low;
    __m128i high;
};

MGE_WITH_BYTE_SHUFFLES ShuffledPalette shuffled_palette(unsigned first, unsigned step) {
    std::array<u8, 16> low{};
    std::array<u8, 16> high{};
    for (unsigned entry = 0; entry < low.size() && first + entry * step < host_palette.size(); ++entry) {
        low[entry] = static_cast<u8>(host_palette[first + entry * step]);
        high[entry] = static_cast<u8>(host_palette[first + entry * step] >> 8);
    }
    return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(low.data())),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(high.data()))};
}

// Sixteen pixels, from their low and their high bytes.
MGE_WITH_BYTE_SHUFFLES void write_pixels(__m128i* at, __m128i low, __m128i high) {
    _mm_storeu_si128(at, _mm_unpacklo_epi8(low, high));
    _mm_storeu_si128(at + 1, _mm_unpackhi_epi8(low, high));
}

// The graphics where there is no text, the text where there is.
MGE_WITH_BYTE_SHUFFLES __m128i look_up(__m128i no_text, __m128i graphics, __m128i text) {
    return _mm_or_si128(_mm_and_si128(no_text, graphics), _mm_andnot_si128(no_text, text));
}

MGE_WITH_BYTE_SHUFFLES void write_row_by_shuffles(u8* pixels, s32 width, const u8* graphics, const u8* text) {
    const ShuffledPalette graphics_colours = shuffled_palette(kPaletteGraphics, 1);
    const ShuffledPalette text_colours = shuffled_palette(kPaletteGraphics, kGraphicsColourCount);
    const __m128i nibble = _mm_set1_epi8(0x0F);
    constexpr s32 kDots = 16;
    s32 x = 0;
    for (; x + kDots <= width; x += kDots) {
        const __m128i text_dots = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + x));
        const __m128i colours =
            _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(graphics + x)), nibble);
        const __m128i text_colour = _mm_and_si128(_mm_srli_epi16(text_dots, 4), nibble);
        const __m128i no_text = _mm_cmpeq_epi8(text_dots, _mm_setzero_si128());
        __m128i* const at = reinterpret_cast<__m128i*>(pixels + x * sizeof(u16));
        if (_mm_movemask_epi8(no_text) == 0xFFFF) {
            write_pixels(at, _mm_shuffle_epi8(graphics_colours.low, colours),
                         _mm_shuffle_epi8(graphics_colours.high, colours));
            continue;
        }
        const __m128i low = look_up(no_text, _mm_shuffle_epi8(graphics_colours.low, colours),
                                    _mm_shuffle_epi8(text_colours.low, text_colour));
        const __m128i high = look_up(no_text, _mm_shuffle_epi8(graphics_colours.high, colours),
                                     _mm_shuffle_epi8(text_colours.high, text_colour));
        write_pixels(at, low, high);
    }
    write_row<Dots::TwoLayers>(pixels, width, graphics, text, x);
}

#endif

// The lock is taken by value: as a copy it cannot change under the stores, which keeps it in registers.
template <Dots Rule>
void write_line(const ScreenLock dest, u32 y, const u8* graphics, const u8* text) {
    u8* const pixels = dest.pixels + static_cast<std::ptrdiff_t>(y) * dest.y_step;
    if (dest.x_step == sizeof(u16)) {
#if defined(MGE_HAS_BYTE_SHUFFLES)
        if (Rule == Dots::TwoLayers && host_has_byte_shuffles()) {
            write_row_by_shuffles(pixels, dest.width, graphics, text);
            return;
        }
#endif
        write_row<Rule>(pixels, dest.width, graphics, text);
        return;
    }
    for (s32 x = 0; x < dest.width; ++x) {
        store_le<u16>(pixels + x * dest.x_step, host_palette[entry_of<Rule>(graphics[x], text[x])]);
    }
}

// --- Converters. Each takes the context from its line up to `end`.

using Converter = void (*)(PresentContext& context, u32 end);

// On a turned screen a layer line is a column of the host's, its dots a row of pixels apart, and a line at a
// time would go through every row of the screen for each line. Lines that are presented go in bands instead,
// each dot of the band's lines written side by side.
constexpr u32 kBandLines = 16;

template <Dots Rule>
void write_band(const ScreenLock dest, const PresentContext& context, u32 first, u32 count) {
    std::array<const u8*, kBandLines> graphics{};
    std::array<const u8*, kBandLines> text{};
    for (u32 i = 0; i < count; ++i) {
        graphics[i] = layer_line(context.layer_a, first + i);
        text[i] = layer_line(context.layer_b, first + i);
    }
    u8* row = dest.pixels + static_cast<std::ptrdiff_t>(first) * dest.y_step;
    for (s32 x = 0; x < dest.width; ++x, row += dest.x_step) {
        for (u32 i = 0; i < count; ++i) {
            store_le<u16>(row + i * dest.y_step, host_palette[entry_of<Rule>(graphics[i][x], text[i][x])]);
        }
    }
}

template <Dots Rule>
void convert_lines_turned(PresentContext& context, u32 end) {
    for (u32& line = context.line; line < end;) {
        u32 count = 0;
        while (count < kBandLines && line + count < end && context.dirty[line + count] != 0) {
            ++count;
        }
        if (count == 0) {
            ++line;
            continue;
        }
        write_band<Rule>(context.dest, context, line, count);
        line += count;
    }
}

// Each layer line becomes `Scans` lines of the screen.
template <Dots Rule, u32 Scans>
void convert_lines(PresentContext& context, u32 end) {
    if (Scans == 1 && context.dest.x_step != sizeof(u16)) {
        convert_lines_turned<Rule>(context, end);
        return;
    }
    prepare_rule<Rule>();
    for (u32& line = context.line; line < end; ++line) {
        if (context.dirty[line] == 0) {
            continue;
        }
        const u8* const graphics = layer_line(context.layer_a, line);
        const u8* const text = layer_line(context.layer_b, line);
        for (u32 scan = 0; scan < Scans; ++scan) {
            write_line<Rule>(context.dest, line * Scans + scan, graphics, text);
        }
    }
}

// 200-line graphics stand on the even lines of their layer, and each odd line shows what `Odd` says. An odd
// line that shows the line above is presented again whenever that line is.
template <Dots Even, Dots Odd>
void convert_pairs(PresentContext& context, u32 end) {
    constexpr bool kShowsLineAbove = Odd == Dots::Dimmed || Odd == Dots::TextOverDimmed;
    prepare_rule<Even>();
    for (u32& line = context.line; line < end; line += 2) {
        const u8* const graphics = layer_line(context.layer_a, line);
        const bool even_dirty = context.dirty[line] != 0;
        if (even_dirty) {
            write_line<Even>(context.dest, line, graphics, layer_line(context.layer_b, line));
        }
        if (context.dirty[line + 1] != 0 || (even_dirty && kShowsLineAbove)) {
            write_line<Odd>(context.dest, line + 1, graphics, layer_line(context.layer_b, line + 1));
        }
    }
}

constexpr Converter present_fill_background = convert_lines<Dots::Background, 1>;
constexpr Converter present_one_layer = convert_lines<Dots::OneLayer, 1>;
constexpr Converter present_two_layers = convert_lines<Dots::TwoLayers, 1>;
constexpr Converter present_text_paired = convert_pairs<Dots::OneLayer, Dots::Text>;
constexpr Converter present_graph_paired_blank = convert_pairs<Dots::OneLayer, Dots::Blank>;
constexpr Converter present_both_paired_blank = convert_pairs<Dots::TwoLayers, Dots::Text>;
constexpr Converter present_graph_paired_dim = convert_pairs<Dots::OneLayer, Dots::Dimmed>;
constexpr Converter present_both_paired_dim = convert_pairs<Dots::TwoLayers, Dots::TextOverDimmed>;
constexpr Converter present_fill_background_double = convert_lines<Dots::Background, 2>;
constexpr Converter present_one_layer_double = convert_lines<Dots::OneLayer, 2>;
constexpr Converter present_two_layers_double = convert_lines<Dots::TwoLayers, 2>;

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

// Analog colours that change within the frame split it into bands. On the machine such a change also turns
// monochrome dots on or off from its line down; here monochrome graphics are left whole, since their layer
// already holds the dots lit for the whole frame, in text colours that no band of analog colours gives.
bool has_palette_bands() {
    return gdc.is_analog() && (gdc.mode1 & kMode1Monochrome) == 0 && palette_log.is_open();
}

// The clock that a palette event carries when it happens as the beam reaches a line: the time left until the
// retrace. On the machine the beam leaves the last line a vertical front porch before the retrace; the sum
// here counts the byte of SYNC P6 over 4 instead, its unused top bits too, and "RPal_tim" makes up the rest.
// The "RPal_tim" of a configuration file is an offset against this sum, so the sum stays as it is.
s64 clock_at_line(u32 line, u32 lines) {
    constexpr s64 kTimingBias = 30;
    const u32 quarter_porch = gdc.text.sync[5] >> 2;
    const s64 lines_left = machine_config.real_palette_timing - kTimingBias + quarter_porch + lines - line;
    return lines_left * gdc.line_clocks;
}

// The colours at the top of the display that this presentation shows. A change that came in the retrace
// before it (when it comes at the end of the retrace) is in force for the whole next display, whose pages it
// presents, until the changes within the display, which a raster effect makes again in every frame, take
// over from it at their lines.
AnalogPalette colours_at_top(std::span<const PaletteEvent> events) {
    AnalogPalette colours = palette_log.start_palette;
    if (palette_log.retrace_pending == 0) {
        return colours;
    }
    AnalogPalette after_display = colours;
    for (const PaletteEvent& event : events) {
        bytes_of(after_display)[event.slot] = event.value;
    }
    const auto now = bytes_of(gdc.analog_palette);
    const auto before = bytes_of(after_display);
    const auto top = bytes_of(colours);
    for (std::size_t slot = 0; slot < top.size(); ++slot) {
        if (((now[slot] ^ before[slot]) & kAnalogLevelMask) != 0) {
            top[slot] = now[slot];
        }
    }
    return colours;
}

// Replays the log against the beam, two lines at a time, and converts each band in the colours it had.
ScreenChangeFlags present_bands(Converter convert, PresentContext& context, u32 lines) {
    std::span<const PaletteEvent> events = std::span(palette_log.events).first(palette_log.event_count);
    AnalogPalette colours = colours_at_top(events);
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

    // On the machine a change after the beam has left the last line pair shows from the top of the next
    // frame. It falls in no band here, so the last band went out in colours that the machine no longer has:
    // then the next frame presents every line, where otherwise it presents only the lines above the last band
    // again. The host palette goes back to the machine's colours for whatever is presented before then.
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
