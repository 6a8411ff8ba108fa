// The command interpreter of both GDCs. Bytes wait in a FIFO until a command, a status read or the retrace
// drains it. Most commands only say where in the unit's record their parameters belong.

#include <algorithm>

#include "video/gdc/gdc.h"
#include "video/gdc/gdc_draw.h"
#include "video/gdc/gdc_ports.h"
#include "video/render/present.h"

namespace mge {
namespace {

constexpr u16 kFifoCommand = 0x100;

constexpr u8 kCommandReset = 0x00;  // takes the parameters of SYNC, and stops the display
constexpr u8 kCommandStop2 = 0x05;
constexpr u8 kCommandStop = 0x0C;
constexpr u8 kCommandStart2 = 0x0D;
constexpr u8 kCommandSyncOff = 0x0E;
constexpr u8 kCommandSyncOn = 0x0F;
constexpr u8 kCommandZoom = 0x46;
constexpr u8 kCommandPitch = 0x47;
constexpr u8 kCommandCsrw = 0x49;
constexpr u8 kCommandMask = 0x4A;
constexpr u8 kCommandCsrform = 0x4B;
constexpr u8 kCommandFigs = 0x4C;
constexpr u8 kCommandGchrd = 0x68;
constexpr u8 kCommandStart = 0x6B;
constexpr u8 kCommandFigd = 0x6C;
constexpr u8 kCommandPram = 0x70;  // + the first byte to write
constexpr u8 kPramFirstMask = 0x0F;
constexpr u8 kCommandLprd = 0xC0;
constexpr u8 kCommandCurd = 0xE0;

// The data commands are 20h-3Fh and A0h-BFh. All take their data bytes; only WDAT proper does something.
constexpr bool is_data_command(u8 command) {
    return (command & 0x60) == 0x20;
}

constexpr bool is_wdat(u8 command) {
    return (command & 0xE4) == 0x20;
}

// Commands reach this many bytes of a GdcUnit.
constexpr std::size_t kParameterArea = offsetof(GdcUnit, reserved0);

struct CommandRow {
    u8 offset;
    u8 parameters;
    u8 read_back;
};

constexpr auto kCommandTable = [] {
    std::array<CommandRow, 256> table{};
    table[kCommandReset] = table[kCommandSyncOff] = table[kCommandSyncOn] = {offsetof(GdcUnit, sync), 8, 0};
    table[kCommandZoom] = {offsetof(GdcUnit, zoom), 1, 0};
    table[kCommandPitch] = {offsetof(GdcUnit, pitch), 1, 0};
    table[kCommandCsrw] = {offsetof(GdcUnit, cursor_word), 3, 0};
    table[kCommandMask] = {offsetof(GdcUnit, mask), 2, 0};
    table[kCommandCsrform] = {offsetof(GdcUnit, cursor_form), 3, 0};
    table[kCommandFigs] = {offsetof(GdcUnit, figure), sizeof(GdcFigureParams), 0};
    table[kCommandLprd] = {offsetof(GdcUnit, light_pen), 0, 3};
    table[kCommandCurd] = {offsetof(GdcUnit, cursor_read_back), 0, 5};
    constexpr u8 kPramSize = sizeof(GdcUnit::pram);
    for (u8 first = 0; first < kPramSize; ++first) {
        const u8 count = low_byte(kPramSize - first);
        table[kCommandPram + first] = {low_byte(offsetof(GdcUnit, pram) + first), count, 0};
    }
    return table;
}();

// What a changed parameter byte asks of the screen update: by its offset, for the text and the graphic unit.
constexpr auto kChangeFlags = [] {
    std::array<std::array<u8, 2>, kParameterArea> table{};
    const auto set = [&table](std::size_t offset, std::size_t count, u8 text, u8 graphic) {
        std::fill_n(table.begin() + offset, count, std::array{text, graphic});
    };
    constexpr u8 kTimingAndRedraw = kLayerTimingChanged | kLayerRedrawAll;
    set(offsetof(GdcUnit, sync) + 1, 5, kLayerTimingChanged, kLayerTimingChanged);
    set(offsetof(GdcUnit, sync) + 6, 2, kLayerTimingChanged, kTimingAndRedraw);
    set(offsetof(GdcUnit, zoom), 1, 0, kLayerRedrawAll);
    set(offsetof(GdcUnit, cursor_form), 1, kTimingAndRedraw, kLayerRedrawAll);
    set(offsetof(GdcUnit, cursor_form) + 1, 2, kTimingAndRedraw, 0);
    set(offsetof(GdcUnit, pram), 16, kLayerRedrawAll, kLayerRedrawAll);
    set(offsetof(GdcUnit, pitch), 1, kLayerRedrawAll, kLayerRedrawAll);
    set(offsetof(GdcUnit, cursor_word), 3, kLayerTimingChanged, 0);
    return table;
}();

void expect(GdcUnit& unit, CommandRow row) {
    unit.param_position = row.offset;
    unit.params_expected = row.parameters;
    unit.read_back_count = row.read_back;
}

void begin_data_command(GdcUnit& unit, u8 command) {
    const GdcDataSize size = gdc_data_size(command);
    const u8 bytes = size == GdcDataSize::Word ? 2 : size == GdcDataSize::None ? 0 : 1;
    unit.write_mode = command;
    unit.write_pending = bytes != 0 ? 1 : 0;
    expect(unit, {offsetof(GdcUnit, write_data), bytes, 0});
}

void run_command(GdcId id, u8 command) {
    GdcUnit& unit = gdc_unit(id);
    unit.last_command = command;
    unit.write_pending = 0;
    if (is_data_command(command)) {
        begin_data_command(unit, command);
        return;
    }
    switch (command) {
        case kCommandReset:
        case kCommandStop:
        case kCommandStop2:
        case kCommandSyncOff:
            gdc_layer_flags(id) &= ~kLayerShown;
            screen_change_flags |= kScreenPresentAll;
            break;
        case kCommandStart:
        case kCommandStart2:
        case kCommandSyncOn:
            gdc_layer_flags(id) |= kLayerShown | kLayerRedrawAll;
            screen_change_flags |= kScreenPresentAll;
            break;
        case kCommandFigd:
            if (id == GdcId::Graphic) {
                gdcdraw_start_figure();
            }
            break;
        case kCommandGchrd:
            if (id == GdcId::Graphic) {
                gdcdraw_start_graphic_char();
            }
            break;
        case kCommandCurd:
            unit.cursor_read_back = {unit.cursor_word.low, unit.cursor_word.high,
                                     low_byte(unit.cursor_dot & kGdcCursorHighBits), unit.mask.low,
                                     unit.mask.high};
            break;
        default:
            break;
    }
    expect(unit, kCommandTable[command]);
}

void store_parameter(GdcId id, std::size_t position, u8 value) {
    u8& stored = bytes_of(gdc_unit(id))[position];
    if (stored != value) {
        stored = value;
        gdc_layer_flags(id) |= kChangeFlags[position][static_cast<u8>(id)];
    }
    if (position == offsetof(GdcUnit, cursor_dot)) {
        // The chip holds the dot address in its mask, that one bit set, which WDAT and the drawing use.
        gdc_unit(id).mask = gdc_dot_mask(value >> kGdcCursorDotShift);
    }
}

// As many as the command takes.
void store_parameters(GdcId id, u8 command, std::span<const u8> bytes) {
    const CommandRow row = kCommandTable[command];
    for (std::size_t i = 0; i < std::min<std::size_t>(bytes.size(), row.parameters); ++i) {
        store_parameter(id, row.offset + i, bytes[i]);
    }
}

void take_parameter(GdcId id, u8 value) {
    GdcUnit& unit = gdc_unit(id);
    if (unit.params_expected == 0) {
        return;
    }
    store_parameter(id, unit.param_position++, value);
    if (--unit.params_expected == 0 && id == GdcId::Graphic && is_wdat(unit.last_command)) {
        gdcdraw_write_data();
        // The chip goes on taking data for the same command, each datum written from where the last ended.
        begin_data_command(unit, unit.last_command);
    }
}

// A full FIFO loses the entry.
void enqueue(GdcUnit& unit, u16 entry) {
    if (unit.fifo_count < kGdcFifoSize) {
        unit.fifo[unit.fifo_count++] = entry;
    }
}

u8 read_back(GdcUnit& unit) {
    if (unit.read_back_count == 0) {
        return kOpenBus;
    }
    --unit.read_back_count;
    return bytes_of(unit)[unit.param_position++];
}

// Apart from gdc_process_fifo, which then saves no registers when it finds the FIFO empty.
[[gnu::noinline]] void run_fifo(GdcId id, GdcUnit& unit) {
    for (const u16 entry : std::span(unit.fifo).first(unit.fifo_count)) {
        if (entry >= kFifoCommand) {
            run_command(id, low_byte(entry));
        } else {
            take_parameter(id, low_byte(entry));
        }
    }
    unit.fifo_count = 0;
}

}  // namespace

bool is_loadable(const GdcUnit& unit) {
    const unsigned end = unit.param_position + unit.params_expected + unit.read_back_count;
    return unit.fifo_count <= kGdcFifoSize && end <= kParameterArea;
}

// Every read of the status comes here, and most find the FIFO empty.
void gdc_process_fifo(GdcId id) {
    GdcUnit& unit = gdc_unit(id);
    if (unit.fifo_count != 0) {
        run_fifo(id, unit);
    }
}

void gdc_flush_fifo(GdcId id) {
    gdc_process_fifo(id);
    gdc_unit(id).params_expected = 0;
    gdc_unit(id).read_back_count = 0;
}

void gdc_set_sync(GdcId id, std::span<const u8> parameters) {
    store_parameters(id, kCommandSyncOn, parameters);
}

void gdc_set_pitch(GdcId id, u8 words) {
    store_parameters(id, kCommandPitch, std::span(&words, 1));
}

void gdc_set_cursor_form(GdcId id, std::span<const u8> parameters) {
    store_parameters(id, kCommandCsrform, parameters);
}

void gdc_set_cursor(GdcId id, std::span<const u8> parameters) {
    store_parameters(id, kCommandCsrw, parameters);
}

void gdc_set_parameter_ram(GdcId id, unsigned first, std::span<const u8> bytes) {
    store_parameters(id, low_byte(kCommandPram + (first & kPramFirstMask)), bytes);
}

void gdc_set_figure_direction(GdcId id, u8 direction) {
    store_parameters(id, kCommandFigs, std::span(&direction, 1));
}

void gdc_set_write_mode(GdcId id, u8 mode) {
    gdc_unit(id).write_mode = mode;
}

void gdc_reset_figure_params(GdcId id) {
    GdcFigureParams& figure = gdc_unit(id).figure;
    figure.dc = 0;
    figure.d = 8;
    figure.d2 = 8;
    figure.d1 = 0xFFFF;
    figure.dm = 0xFFFF;
}

void gdc_text_write_param(Port /*port*/, u8 value) {
    enqueue(gdc.text, value);
}

void gdc_text_write_command(Port /*port*/, u8 value) {
    enqueue(gdc.text, kFifoCommand | value);
    gdc_process_fifo(GdcId::Text);
}

u8 gdc_text_read_data(Port /*port*/) {
    return read_back(gdc.text);
}

void gdc_graph_write_param(Port /*port*/, u8 value) {
    enqueue(gdc.graphic, value);
    if (gdc.graphic.write_pending != 0) {
        gdc_process_fifo(GdcId::Graphic);
    }
}

void gdc_graph_write_command(Port /*port*/, u8 value) {
    enqueue(gdc.graphic, kFifoCommand | value);
    gdc_process_fifo(GdcId::Graphic);
}

u8 gdc_graph_read_data(Port /*port*/) {
    return read_back(gdc.graphic);
}

}  // namespace mge
