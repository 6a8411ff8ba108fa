// The display timing that the text unit's SYNC parameters give, and the status register through which the
// guest follows the beam.

#include <algorithm>

#include "core/cpu/cpu.h"
#include "core/memory/memory.h"
#include "core/scheduler/pacer.h"
#include "core/scheduler/scheduler.h"
#include "core/settings/settings.h"
#include "devices/pic.h"
#include "video/gdc/gdc.h"
#include "video/gdc/gdc_ports.h"

namespace mge {
namespace {

// A line in words or a frame in lines.
struct Period {
    u32 active;
    u32 total;

    // A monitor follows only so far: beyond that the picture is squeezed or stretched.
    [[nodiscard]] Period limited(u32 minimum, u32 maximum) const {
        const u32 shown = std::clamp(total, minimum, maximum);
        return {active * shown / total, shown};
    }
};

struct MonitorLimits {
    u32 word_clock;  // Hz
    u32 min_words;
    u32 max_words;
    u32 min_lines;
    u32 max_lines;
};

constexpr MonitorLimits kMonitor200 = {1789772, 104, 120, 200, 300};
constexpr MonitorLimits kMonitor400 = {2631575, 100, 112, 400, 575};

Period line_period(const GdcUnit& unit) {
    const u32 active = unit.active_words();
    const u32 blanking =
        unit.horizontal_front_porch() + unit.horizontal_sync_width() + unit.horizontal_back_porch();
    return {active, active + blanking};
}

Period frame_period(const GdcUnit& unit) {
    const u32 active = unit.active_lines();
    const u32 blanking =
        unit.vertical_front_porch() + unit.vertical_sync_width() + unit.vertical_back_porch();
    return {active, active + std::max(blanking, 1U)};
}

constexpr u8 kStatusDataReady = 0x01;
constexpr u8 kStatusFifoFull = 0x02;
constexpr u8 kStatusFifoEmpty = 0x04;
constexpr u8 kStatusHorizontalBlanking = 0x40;
constexpr u8 kStatusLightPen = 0x80;

// The instructions of a loop that polls the retrace bit, as little-endian words.
constexpr u16 kJumpToNext = 0x00EB;   // JMP $+2
constexpr u16 kOutWaitPort = 0x5FE6;  // OUT 5Fh,AL
constexpr u16 kTestVsync = 0x20A8;    // TEST AL,20h
constexpr u16 kAndVsync = 0x2024;     // AND AL,20h
constexpr u8 kOpcodeJz = 0x74;
constexpr u8 kOpcodeJnz = 0x75;
constexpr int kShortestLoop = 6;   // bytes: IN, TEST and the jump
constexpr int kLongestLoop = 128;  // what a short jump reaches
constexpr s32 kLeastClocksWorthSkipping = 5;

// Whether the IN before `address` begins a loop that only the next edge of the retrace can end.
bool waits_for_retrace_edge(u32 address) {
    for (int length = kShortestLoop; length <= kLongestLoop; length += 2, address += 2) {
        const u16 instruction = mem_read16(address);
        if (instruction == kTestVsync || instruction == kAndVsync) {
            const u8 taken_jump = gdc.vsync_status == 0 ? kOpcodeJz : kOpcodeJnz;
            return mem_read16(address + 2) == make_word(taken_jump, low_byte(-length));
        }
        if (instruction != kJumpToNext && instruction != kOutWaitPort) {
            break;
        }
    }
    return false;
}

u8 fifo_status(const GdcUnit& unit) {
    return (unit.read_back_count != 0 ? kStatusDataReady : 0) |
           (unit.fifo_count >= kGdcFifoSize ? kStatusFifoFull : 0) |
           (unit.fifo_count == 0 ? kStatusFifoEmpty : 0);
}

// The lines of the vertical blanking: those of the whole frame, which lasts its lines to the clock, less the
// active ones, which are whole lines of whole clocks.
u32 blanking_lines() {
    const u64 frame_clocks = u64{gdc.display_clocks} + gdc.blanking_clocks;
    const u32 real_clock = machine_settings.real_clock;
    const u64 lines = (frame_clocks * gdc.line_frequency + real_clock / 2) / real_clock;
    const u32 active_lines = gdc.display_clocks / gdc.line_clocks;
    return lines > active_lines ? static_cast<u32>(lines - active_lines) : 0;
}

// The frame's events fall on the start of a line, which begins with its active part: the horizontal
// blanking is the rest of it. A frame's clocks seldom divide into whole lines of whole clocks, so the lines
// of the vertical blanking share what the active lines leave: the beam still draws each line of the frame
// once, as the chip does.
bool in_horizontal_blanking(u32 time_left) {
    const u32 lines = gdc.vsync_status != 0 ? blanking_lines() : 0;
    if (lines == 0 || gdc.blanking_clocks == 0 || time_left > gdc.blanking_clocks) {
        const u32 into_line = (gdc.line_clocks - time_left % gdc.line_clocks) % gdc.line_clocks;
        return into_line >= gdc.active_line_clocks;
    }
    // Where the beam is in its line, in parts of a line of gdc.blanking_clocks each.
    const u64 into_line = u64{gdc.blanking_clocks - time_left} * lines % gdc.blanking_clocks;
    return into_line * gdc.line_clocks >= u64{gdc.active_line_clocks} * gdc.blanking_clocks;
}

u8 read_status(GdcId id, u8 drawing) {
    u8 status = kStatusLightPen | gdc.vsync_status | drawing | fifo_status(gdc_unit(id));
    const s32 time_left = sched_time_left(EventId::Frame);
    if (time_left >= 0 && in_horizontal_blanking(static_cast<u32>(time_left))) {
        status |= kStatusHorizontalBlanking;
    }
    gdc_process_fifo(id);

    // A guest that only waits gives the rest of its slice away.
    if (cpu.in_next_address != 0 && cpu.remaining_clocks >= kLeastClocksWorthSkipping &&
        waits_for_retrace_edge(cpu.in_next_address)) {
        cpu.remaining_clocks = -1;
    }
    // An edge that is overdue fires only after this instruction, but the guest already sees it.
    if (scheduler.item(EventId::Frame).clocks < cpu.slice_clocks - cpu.remaining_clocks) {
        status ^= kGdcStatusVsync;
    }
    return status;
}

}  // namespace

void gdc_update_timing() {
    const MonitorLimits& monitor = gdc.is_double_scan() ? kMonitor200 : kMonitor400;
    const Period line = line_period(gdc.text).limited(monitor.min_words, monitor.max_words);
    const Period frame = frame_period(gdc.text).limited(monitor.min_lines, monitor.max_lines);

    gdc.line_frequency = monitor.word_clock / line.total;
    gdc.frame_rate = gdc.line_frequency * 10 / frame.total;

    const u32 frame_clocks =
        machine_settings.base_clock * frame.total / gdc.line_frequency * machine_settings.multiple;
    gdc.line_clocks = frame_clocks / frame.total;
    gdc.active_line_clocks = gdc.line_clocks * line.active / line.total;
    gdc.display_clocks = gdc.line_clocks * frame.active;
    gdc.blanking_clocks = frame_clocks - gdc.display_clocks;
    pace_set_rate(frame_clocks, machine_settings.real_clock);
}

void gdc_begin_retrace() {
    gdc.vsync_status = kGdcStatusVsync;
    if (gdc.vsync_irq_armed != 0) {
        gdc.vsync_irq_armed = 0;
        pic_raise(kIrqVsync);
    }
}

void gdc_end_retrace() {
    gdc.vsync_status = 0;
}

void gdc_defer_vsync_irq() {
    pic_lower(kIrqVsync);
    gdc.vsync_irq_armed = 1;
}

u8 gdc_text_read_status(Port /*port*/) {
    return read_status(GdcId::Text, 0);
}

u8 gdc_graph_read_status(Port /*port*/) {
    return read_status(GdcId::Graphic, gdc.busy_status);
}

}  // namespace mge
