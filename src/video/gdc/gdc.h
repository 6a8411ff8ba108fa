// The two uPD7220 graphic display controllers. The text unit (ports 60h-6Eh) times the display and holds the
// text screen's parameters; the graphic unit (ports A0h-AEh) holds those of the graphics screen and draws
// figures. The mode flip-flops, the page registers and the palette share their ports and their record.
// Not emulated: DMA transfers, reading VRAM back (RDAT) and the light pen.

#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "base/types.h"

namespace mge {

enum class GdcId : u8 { Text, Graphic };

// A parameter word as the FIFO delivers it: low byte first, at any alignment.
struct GdcWord {
    u8 low;
    u8 high;

    constexpr operator u16() const { return static_cast<u16>(low | high << 8); }
    constexpr GdcWord& operator=(u16 value) {
        low = static_cast<u8>(value);
        high = static_cast<u8>(value >> 8);
        return *this;
    }
};

// GdcFigureParams::direction: one of eight directions and the figures to draw.
constexpr u8 kFigureDirectionMask = 0x07;
constexpr u8 kFigureLine = 0x08;
constexpr u8 kFigureCharacter = 0x10;  // graphic character or pattern block
constexpr u8 kFigureArc = 0x20;
constexpr u8 kFigureRectangle = 0x40;
constexpr u8 kFigureSlanted = 0x80;
constexpr u8 kFigureTypes = kFigureLine | kFigureCharacter | kFigureArc | kFigureRectangle;

// The parameters of FIGS under the chip's own names; what they measure depends on the figure.
struct GdcFigureParams {
    u8 direction;
    GdcWord dc;
    GdcWord d;
    GdcWord d2;
    GdcWord d1;
    GdcWord dm;
};
static_assert(sizeof(GdcFigureParams) == 11);

constexpr u16 kGdcParameterMask = 0x3FFF;  // the bits of those words that count

constexpr u8 kSyncDrawInRetraceOnly = 0x10;  // in P1 of SYNC
constexpr std::size_t kGdcFifoSize = 32;
constexpr std::size_t kGdcPatternOffset = 8;  // the second half of the parameter RAM is the drawing pattern

// One controller. Commands store their parameters by offset in this record, so its layout is fixed.
struct GdcUnit {
    std::array<u8, 8> sync;  // P1-P8
    u8 zoom;
    std::array<u8, 3> cursor_form;  // P1-P3
    std::array<u8, 16> pram;        // four display areas of four bytes
    u8 pitch;                       // in words
    std::array<u8, 3> light_pen;
    GdcFigureParams figure;
    GdcWord cursor_word;  // cursor address: the first two parameters of CSRW...
    u8 cursor_dot;        // ...and the third: address bits 16-17 in bits 0-1, the dot in bits 4-7
    GdcWord mask;
    std::array<u8, 5> cursor_read_back;
    u8 write_mode;  // the last command of the WDAT family
    GdcWord write_data;
    std::array<u8, 200> reserved0;
    std::array<u16, kGdcFifoSize> fifo;  // parameter bytes, and commands + 100h
    u16 fifo_count;
    u8 param_position;  // offset in this record of the next byte to store or to read back
    u8 params_expected;
    u8 read_back_count;
    u8 last_command;
    u8 write_pending;  // a WDAT command waits for its data
    u8 reserved1;

    // The fields of the SYNC parameters that the timing and the picture's geometry use, in the order of the
    // parameters and under the chip's names: widths in words or lines. The chip stores the active words less
    // 2, and the horizontal sync width and porches less 1.
    [[nodiscard]] u32 active_words() const { return sync[1] + 2; }                                      // AW
    [[nodiscard]] u32 horizontal_sync_width() const { return (sync[2] & 0x1F) + 1; }                    // HS
    [[nodiscard]] u32 vertical_sync_width() const { return make_word(sync[2], sync[3]) >> 5 & 0x1F; }   // VS
    [[nodiscard]] u32 horizontal_front_porch() const { return (sync[3] >> 2) + 1; }                     // HFP
    [[nodiscard]] u32 horizontal_back_porch() const { return (sync[4] & 0x3F) + 1; }                    // HBP
    [[nodiscard]] u32 vertical_front_porch() const { return sync[5] & 0x3F; }                           // VFP
    [[nodiscard]] u32 active_lines() const { return ((make_word(sync[6], sync[7]) - 1) & 0x3FF) + 1; }  // AL
    [[nodiscard]] u32 vertical_back_porch() const { return sync[7] >> 2; }                              // VBP

    // The fields of the CSRFORM parameters, in the same way. The lines of a character row are stored less 1;
    // the graphic unit repeats each line of VRAM that many times more.
    [[nodiscard]] u32 row_lines_less_one() const { return cursor_form[0] & 0x1F; }        // LR
    [[nodiscard]] bool cursor_displayed() const { return (cursor_form[0] & 0x80) != 0; }  // DC
    [[nodiscard]] bool cursor_steady() const { return (cursor_form[1] & 0x20) != 0; }     // SC
    [[nodiscard]] u32 cursor_top() const { return cursor_form[1] & 0x1F; }                // CTOP
    [[nodiscard]] u32 cursor_bottom() const { return cursor_form[2] >> 3; }               // CBOT
    [[nodiscard]] u32 cursor_blink_rate() const {                                         // BR
        return cursor_form[1] >> 6 | (cursor_form[2] & 0x07) << 2;
    }
};
static_assert(sizeof(GdcUnit) == 0x148);

// GdcState::mode1, the flip-flops of port 68h.
constexpr u8 kMode1BlockGraphics = 0x01;  // attribute bit 4 means block graphics, not a vertical line
constexpr u8 kMode1Monochrome = 0x02;
constexpr u8 kMode1Columns40 = 0x04;
constexpr u8 kMode1Font16 = 0x08;     // 8x16 single-byte glyphs
constexpr u8 kMode1Lines200 = 0x10;   // graphics leave every second line out
constexpr u8 kMode1DotAccess = 0x20;  // the character generator is lent to the processor
constexpr u8 kMode1SwitchWrite = 0x40;
constexpr u8 kMode1DisplayOn = 0x80;

// GdcState::mode2, the flip-flops of port 6Ah.
constexpr u8 kMode2Analog = 0x01;
constexpr u8 kMode2Egc = 0x04;
constexpr u8 kMode2EgcUnlocked = 0x08;

// GdcState::graphics_clock. With both request bits set the graphic unit runs at 5 MHz.
constexpr u8 kGraphicsClock1 = 0x01;
constexpr u8 kGraphicsClock2 = 0x02;
constexpr u8 kGraphicsClockLatched = 0x80;  // the screen update has taken up the fast clock

// GdcState::display_mode.
constexpr u8 kDisplayModePort6E = 0x01;
constexpr u8 kDisplayModeDoubleScan = 0x02;  // 200-line monitor: every line is shown twice

// GdcState::busy_status and vsync_status hold their bit of the status register.
constexpr u8 kGdcStatusDrawing = 0x08;
constexpr u8 kGdcStatusVsync = 0x20;

// GdcState::capabilities.
constexpr u8 kGdcCapabilityLcdMode = 0x01;
constexpr u8 kGdcCapability16Colours = 0x02;
constexpr u8 kGdcCapabilityPlasma = 0x04;

// GdcState::analog_mode.
constexpr u32 kAnalogPaletteOn = 0x01;

// An analog palette entry, indexed by component. A byte stays as the guest wrote it: mask it before use.
using AnalogColour = std::array<u8, 4>;
using AnalogPalette = std::array<AnalogColour, 16>;
constexpr unsigned kAnalogBlue = 0;
constexpr unsigned kAnalogGreen = 1;
constexpr unsigned kAnalogRed = 2;
constexpr u8 kAnalogLevelMask = 0x0F;

// The bits of a digital or a text colour.
constexpr u32 kColourBlue = 0x01;
constexpr u32 kColourRed = 0x02;
constexpr u32 kColourGreen = 0x04;
constexpr u32 kColourCount = 8;

// Register k holds the colour of entry k in bits 4-6 and that of entry k + 4 in bits 0-2.
using DigitalPalette = std::array<u8, 4>;
constexpr DigitalPalette kDefaultDigitalPalette = {0x04, 0x15, 0x26, 0x37};

struct GdcState {
    GdcUnit text;
    GdcUnit graphic;
    u8 mode1;
    u8 mode2;
    u8 graphics_clock;
    u8 display_mode;
    u8 reserved0;
    u8 busy_status;
    u8 vsync_status;
    u8 vsync_irq_armed;
    u8 capabilities;
    u8 code_mask;  // ANDed with the high byte of a text cell: 00h hides double-byte characters
    std::array<u8, 2> reserved1;
    u32 analog_mode;
    u32 palette_index;
    DigitalPalette digital_palette;
    AnalogPalette analog_palette;
    u32 display_clocks;      // processor clocks of a frame's active lines...
    u32 blanking_clocks;     // ...of the rest of the frame...
    u32 line_clocks;         // ...of one line...
    u32 active_line_clocks;  // ...and of its active part
    u32 line_frequency;      // in Hz
    u32 frame_rate;          // in tenths of Hz

    [[nodiscard]] bool is_analog() const { return (analog_mode & kAnalogPaletteOn) != 0; }
    [[nodiscard]] bool is_double_scan() const { return (display_mode & kDisplayModeDoubleScan) != 0; }
};
static_assert(sizeof(GdcState) == 0x300, "saved as it stands in the state file");

// GdcDisplayFlags::text and graphics: what the screen update has to do for the layer.
constexpr u8 kLayerWritten = 0x01;    // text: cells are marked; graphics: page 0, shifted left for page 1
constexpr u8 kLayerRedraw = 0x04;     // text: draw every row; graphics: page 0, shifted left for page 1
constexpr u8 kLayerRedrawAll = 0x0C;  // both pages
constexpr u8 kLayerTimingChanged = 0x40;
constexpr u8 kLayerShown = 0x80;

struct GdcDisplayFlags {
    u8 access_page;
    u8 display_page;
    u8 text;
    u8 switch_write_permit;  // nonzero while the memory switches in text VRAM can be written
    u8 graphics;
    u8 palette_changed;
    u8 mode2;  // copy of GdcState::mode2
};
static_assert(sizeof(GdcDisplayFlags) == 7, "saved as it stands in the state file");

extern GdcState gdc;
extern GdcDisplayFlags gdc_flags;

inline GdcUnit& gdc_unit(GdcId id) {
    return id == GdcId::Text ? gdc.text : gdc.graphic;
}

// The GdcDisplayFlags byte of the unit's layer.
inline u8& gdc_layer_flags(GdcId id) {
    return id == GdcId::Text ? gdc_flags.text : gdc_flags.graphics;
}

bool is_loadable(const GdcUnit& unit);
bool is_loadable(const GdcState& state);
bool is_loadable(const GdcDisplayFlags& flags);

void gdc_power_on();
void gdc_soft_reset();
void gdc_attach_ports();

// Carries out everything that waits in the unit's FIFO.
void gdc_process_fifo(GdcId id);
// The same, and ends the command in progress: for firmware that is about to write the unit's fields itself.
void gdc_flush_fifo(GdcId id);
void gdc_reset_figure_params(GdcId id);

// The parameters of the unit's commands, for firmware that programs a unit past its FIFO. Each takes them
// from the first on, and stores them as the command would: a byte that changes asks the screen update for
// whatever it affects.
void gdc_set_sync(GdcId id, std::span<const u8> parameters);
void gdc_set_pitch(GdcId id, u8 words);
void gdc_set_cursor_form(GdcId id, std::span<const u8> parameters);
void gdc_set_cursor(GdcId id, std::span<const u8> parameters);  // CSRW: the word address, then the dot
void gdc_set_parameter_ram(GdcId id, unsigned first, std::span<const u8> bytes);
void gdc_set_figure_direction(GdcId id, u8 direction);
// The drawing mode (0-3) that the last data command left, which FIGD and GCHRD draw in.
void gdc_set_write_mode(GdcId id, u8 mode);

// Derives the line and frame timing from the text unit's SYNC parameters and hands it to the frame pacer.
void gdc_update_timing();
void gdc_update_code_mask();

// What the vertical-sync events do to the status register and to an armed interrupt.
void gdc_begin_retrace();
void gdc_end_retrace();
// Withdraws the vertical-sync request; it is raised again when the next retrace begins.
void gdc_defer_vsync_irq();

// Sets or clears one flip-flop of port 68h (a kMode1 bit), with all that the port's write does.
void gdc_set_mode1(u8 flip_flop, bool on);
// Sets or clears requests for the graphic unit's fast clock (kGraphicsClock1, kGraphicsClock2), as port 6Ah
// does.
void gdc_set_graphics_clock(u8 requests, bool on);
// Chooses the page, 0 or 1, that the processor and every drawing reach.
void gdc_set_access_page(unsigned page);
// Chooses the graphics page, 0 or 1, that the screen shows.
void gdc_set_display_page(unsigned page);
// Switches the text or the graphics layer on or off.
void gdc_show_layer(GdcId id, bool shown);
// For firmware that has written VRAM past the memory handlers: the layer is drawn afresh.
void gdc_redraw_layer(GdcId id);

// Gives one of the eight digital palette entries a colour.
void gdc_set_digital_palette(unsigned entry, u8 colour);
// Sets the two entries of one of the four registers, as its port does.
void gdc_set_digital_register(unsigned reg, u8 value);
// `component` is kAnalogBlue, kAnalogGreen or kAnalogRed.
void gdc_set_analog_component(unsigned entry, unsigned component, u8 value);
// Each colour is written 0xGRB.
void gdc_load_analog_palette(std::span<const u16, 16> colours);
// The palettes with which the graphics library starts.
void gdc_reset_palettes();

}  // namespace mge
