// The printer-port converter logs each level with its processor clock, and the mixer lays them out in time.

#include "sound/generators/printer_dac.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/cpu/cpu.h"
#include "sound/stream/sound_stream.h"

namespace mge {

namespace {

// Turns the bytes written to the port into a stepped waveform that keeps the timing of the writes.
// Each write logs its level and clock under the sound lock, as long as there is room; pdac_mix
// converts the clocks to frame positions, fills the stretches between them and empties the log.
// The level carries over from one mix to the next, so a port left alone holds its last value.
struct DacEvent {
    u32 clocks;  // since the stream's sync point
    s32 level;
};

struct DacLog {
    // The newest byte's level, kept even when the log had no room for its event.
    s32 level = 0;
    s32 start_level = 0;  // before the first event
    u32 event_count = 0;
    std::array<DacEvent, 512> events{};
};

void add_level(std::span<MixFrame> frames, s32 level) {
    for (MixFrame& frame : frames) {
        frame.left += level;
        frame.right += level;
    }
}

void pdac_mix(DacLog& log, std::span<MixFrame> frames) {
    s32 level = std::exchange(log.start_level, log.level);
    s32 final_level = log.level;
    std::size_t position = 0;
    for (const DacEvent& event : std::span(log.events).first(std::exchange(log.event_count, 0))) {
        const u64 due = u64{event.clocks} * sound_clock.scaled_rate / sound_clock.scaled_clock;
        // An event due past the last frame is dropped with those after it: this stretch ends on
        // the level before it, and the next mix starts from log.level.
        if (due >= frames.size()) {
            final_level = level;
            break;
        }
        // Never behind what is already filled, or until - position would wrap.
        const std::size_t until = std::max<std::size_t>(due, position);
        add_level(frames.subspan(position, until - position), level);
        position = until;
        level = event.level;
    }
    add_level(frames.subspan(position), final_level);
}

// True when this byte filled the log.
bool log_byte(DacLog& log, u8 byte) {
    const SoundLock lock;
    log.level = byte * 32;
    if (log.event_count == log.events.size()) {
        return false;
    }
    log.events[log.event_count++] = {cpu_now() - sound_clock.last_sync, log.level};
    return log.event_count == log.events.size();
}

void pdac_write(DacLog& log, u8 byte) {
    // The lock ended with log_byte, so the sync runs without it.
    if (log_byte(log, byte)) {
        snd_sync();
    }
}

class PrinterDac final : public CommDevice {
public:
    PrinterDac() : CommDevice(CommKind::PrinterDac) { snd_add_stream<pdac_mix>(log_); }

    u32 write(u8 byte) override {
        pdac_write(log_, byte);
        return 1;
    }
    u8 status() override { return 0; }

private:
    DacLog log_;
};

}  // namespace

CommHandle pdac_create() {
    return std::make_unique<PrinterDac>();
}

}  // namespace mge
