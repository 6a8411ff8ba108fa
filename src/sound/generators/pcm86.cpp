// The 86 board's PCM unit: the virtual FIFO and its interrupt, the ports, then the mixers. See pcm86.h.

#include "sound/generators/pcm86.h"

#include <algorithm>
#include <atomic>
#include <limits>

#include "core/cpu/cpu.h"
#include "core/iobus/iobus.h"
#include "core/scheduler/scheduler.h"
#include "core/settings/settings.h"
#include "devices/pic.h"
#include "sound/boards/opn_timers.h"
#include "sound/boards/sound_board.h"

namespace mge {

Pcm86State pcm86_state;

namespace {

constexpr u8 kControlRate = 0x07;
constexpr u8 kControlResetFifo = 0x08;
constexpr u8 kControlIrqFlag = 0x10;
constexpr u8 kControlIrqEnable = 0x20;  // also puts the interrupt level in the format register's place
constexpr u8 kControlPlay = 0x80;

constexpr u8 kFormatRight = 0x10;
constexpr u8 kFormatLeft = 0x20;
constexpr u8 kFormatStereo = kFormatLeft | kFormatRight;
constexpr u8 kFormat8Bit = 0x40;
constexpr u8 kFormatAtReset = kFormatStereo | 0x02;

constexpr u8 kStatusSecondHalf = 0x01;  // of the sample period
constexpr u8 kStatusEmpty = 0x40;
constexpr u8 kStatusFull = 0x80;

constexpr u8 kVolumeSelect = 0xE0;
constexpr u8 kVolumeOfPcm = 0xA0;
constexpr u8 kBoardId = 0x40;

constexpr s32 kFifoSize = 0x8000;
constexpr s32 kIrqLevelUnit = 128;
constexpr s32 kLargestFrame = 4;  // bytes are only ever skipped in fours, which keeps any format in step
constexpr u32 kStampsPerClock = 64;
constexpr s32 kOne = 1024;  // of the phase and the steps

struct Pcm86Rate {
    u32 rate8;  // eight times the rate in Hz
    s32 slack_samples;
};

constexpr std::array<Pcm86Rate, 8> kRates{{
    {352800, 640},
    {264600, 480},
    {176400, 320},
    {132300, 240},
    {88200, 160},
    {66150, 120},
    {44010, 80},  // 5501.25 Hz, not the 5512.5 of the series: on purpose
    {33075, 60},
}};

// A step that is not a whole number of 1/1024: the part below, as a remainder over a divisor that the
// mixer carries from frame to frame. A truncated step alone lets the mixer drift from the clock by up to
// 0.6 per cent, a little differently at each output rate: behind, it is trimmed and sounds flat; ahead, it
// takes the guest's FIFO down with it, and the guest's interrupts come sooner at one output rate than at
// another.
struct StepFraction {
    u32 remainder = 0;
    u32 divisor = 1;
    u32 carried = 0;

    s32 carry() {
        carried += remainder;
        if (carried < divisor) {
            return 0;
        }
        carried -= divisor;
        return 1;
    }
};

struct Pcm86Config {
    u32 rate;
    u32 volume;
    StepFraction up_fraction;
    StepFraction down_fraction;
};

Pcm86Config pcm86_config;
Pcm86State& pcm = pcm86_state;

// The mixer, on whichever thread, has run since the two counts were last compared.
std::atomic<bool> mixed;

const Pcm86Rate& current_rate() {
    return kRates[pcm.control & kControlRate];
}

bool is_playing() {
    return (pcm.control & kControlPlay) != 0;
}

u32 stamp_now() {
    return cpu_now() * kStampsPerClock;
}

s32 whole_frames(s32 bytes) {
    return bytes & ~(kLargestFrame - 1);
}

void update_slack() {
    pcm.slack = current_rate().slack_samples << pcm.frame_shift;
}

void update_steps() {
    if (pcm86_config.rate != 0) {
        const u32 rate8 = current_rate().rate8;
        pcm.up_step = static_cast<s32>(rate8 * (kOne / 8) / pcm86_config.rate);
        pcm.down_step = static_cast<s32>(pcm86_config.rate * (kOne * 8) / rate8);
        pcm86_config.up_fraction = {rate8 * (kOne / 8) % pcm86_config.rate, pcm86_config.rate};
        pcm86_config.down_fraction = {pcm86_config.rate * (kOne * 8) % rate8, rate8};
    }
}

// Multiplied out before the division, which would otherwise cut up to 0.2 per cent off the period: the FIFO
// that the guest sees would drain that much faster than the mixer plays it.
u32 sample_period_of(u32 rate8) {
    return static_cast<u32>(u64{machine_settings.real_clock} * kStampsPerClock * 8 / rate8);
}

void p86_update_rate() {
    pcm.sample_period = sample_period_of(current_rate().rate8);
    update_slack();
    update_steps();
}

void update_level() {
    pcm.output_level = pcm.attenuation * static_cast<s32>(pcm86_config.volume);
}

void set_format(u8 format) {
    pcm.format = format;
    pcm.frame_shift =
        ((format & kFormat8Bit) == 0 ? 1 : 0) + ((format & kFormatStereo) == kFormatStereo ? 1 : 0);
    pcm.frame_mask = (1 << pcm.frame_shift) - 1;
    update_slack();
}

// --- The virtual FIFO

// Takes out what has been played since the clock stamp.
void drain_by_clock() {
    const u32 elapsed = stamp_now() - pcm.clock_stamp;
    // While playing this runs every frame, so a huge distance is a clock that a BIOS service set back.
    if (is_playing() && elapsed > std::numeric_limits<s32>::max()) {
        return;
    }
    const u32 samples = elapsed / pcm.sample_period;
    pcm.clock_stamp += samples * pcm.sample_period;
    if (is_playing()) {
        const s64 left = pcm.virtual_count - (s64{samples} << pcm.frame_shift);
        pcm.virtual_count = static_cast<s32>(left < 0 ? left & pcm.frame_mask : left);
    }
}

// Arms the event for the time at which the FIFO will be down to the interrupt level. A FIFO that already
// plays at or below the level, with data written since the last interrupt, asks at once, as the polled check
// would find it: a driver that starts with less than the level waits for that first request.
void p86_schedule_irq() {
    if (!is_playing()) {
        return;
    }
    const s32 excess = pcm.virtual_count - pcm.irq_level;
    if (excess <= 0) {
        if (pcm.request != 0) {
            sched_arm(EventId::Pcm86, 0, p86_on_fifo_event, From::Now);
        }
        return;
    }
    const u32 samples = (excess + pcm.frame_mask) >> pcm.frame_shift;
    // Rounded up, so as not to come early.
    const u32 rate8 = current_rate().rate8;
    const u64 period128 = (u64{machine_settings.base_clock} * 8 * 128 + rate8 - 1) / rate8;
    const u64 clocks = samples * period128 / 128 * machine_settings.multiple;
    sched_arm(EventId::Pcm86, static_cast<s32>(clocks), p86_on_fifo_event, From::Now);
}

// True when the FIFO is down to the interrupt level.
bool flag_irq_if_low() {
    if (pcm.virtual_count > pcm.irq_level) {
        return false;
    }
    pcm.request = 0;
    pcm.irq_flag = 1;
    return true;
}

void interrupt_or_wait() {
    if (flag_irq_if_low()) {
        pic_raise(opn_timers.irq);
    } else {
        p86_schedule_irq();
    }
}

// Drops what the ring holds beyond the slack. Returns by how much it is ahead of the virtual count.
s32 trim_ring() {
    const SoundLock lock;
    const s32 surplus = pcm.real_count - pcm.virtual_count;
    if (surplus > pcm.slack) {
        const s32 stale = whole_frames(surplus - pcm.slack);
        pcm.real_count -= stale;
        pcm.read_pos += stale;
    }
    return surplus;
}

// In bytes, how far rendering alone takes the mixer ahead of the clock: its first output frame may begin
// before the clock stamp, and spans up to one frame more than the whole frames of the up step; the frame
// that it blends towards is taken before the clock reaches it; and the clock counts whole samples only.
s32 mixer_lead() {
    return (pcm.up_step / kOne + 3) << pcm.frame_shift;
}

// Ends every snd_sync. The mixer's lead depends on the output rate and on where the sync points fall, so the
// guest does not see it. When the mixer has run further ahead, making up frames that the host played while
// the emulation kept it waiting, the guest is asked for data that much sooner.
void catch_up() {
    if (!is_playing()) {
        return;
    }
    drain_by_clock();
    if (!mixed.exchange(false)) {
        return;
    }
    const s32 beyond_lead = trim_ring() + mixer_lead();
    if (beyond_lead < 0) {
        pcm.virtual_count = std::max(pcm.virtual_count + whole_frames(beyond_lead), 0);
        interrupt_or_wait();
    }
}

// --- Ports

void p86port_write_mode(Port /*port*/, u8 value) {
    pcm.mode = value;
    board_call_mode_hook((value & kBoardModeExtension) != 0);
}

u8 p86port_read_id(Port /*port*/) {
    return kBoardId | (pcm.mode & kBoardModeExtension);
}

u8 p86port_read_zero(Port /*port*/) {
    return 0;
}

void p86port_write_volume(Port /*port*/, u8 value) {
    if ((value & kVolumeSelect) == kVolumeOfPcm) {
        const SoundChange change;
        pcm.attenuation = 15 - (value & 15);
        update_level();
    }
}

u8 p86port_read_status(Port /*port*/) {
    snd_sync();
    drain_by_clock();
    const u64 into_period = stamp_now() - pcm.clock_stamp;
    u8 status = 2 * into_period >= pcm.sample_period ? kStatusSecondHalf : 0;
    if (pcm.virtual_count >= kFifoSize) {
        status |= kStatusFull;
    } else if (pcm.virtual_count == 0) {
        status |= kStatusEmpty;
    }
    return status;
}

void p86port_write_control(Port /*port*/, u8 value) {
    const SoundChange change;
    const u8 changed = pcm.control ^ value;
    const u8 raised = changed & value;
    pcm.control = value;
    if ((raised & kControlResetFifo) != 0) {
        pcm.read_pos = pcm.write_pos = 0;
        pcm.real_count = pcm.virtual_count = 0;
    }
    if ((raised & (kControlResetFifo | kControlPlay)) != 0) {
        pcm.clock_stamp = stamp_now();
    }
    // The mixer keeps a little behind the count that the guest sees: what it has not reached at a stop was
    // played on the board all the same, so it still plays that out.
    if ((changed & ~value & kControlPlay) != 0) {
        pcm.playing_out = pcm.real_count > pcm.virtual_count ? 1 : 0;
    }
    // The board's request line is the timers' and this unit's together: with no timer flag standing, taking
    // the flag back drops it, and withdraws a request that has not been taken yet.
    if ((changed & ~value & kControlIrqFlag) != 0) {
        pcm.irq_flag = 0;
        if (!fmtmr_line_active()) {
            pic_lower(opn_timers.irq);
        }
    }
    if ((changed & kControlRate) != 0) {
        p86_update_rate();
    }
    p86_schedule_irq();
}

u8 p86port_read_control(Port /*port*/) {
    return (pcm.control & ~kControlIrqFlag) | (p86_check_irq() ? kControlIrqFlag : 0);
}

void p86port_write_format(Port /*port*/, u8 value) {
    const SoundChange change;
    if ((pcm.control & kControlIrqEnable) != 0) {
        pcm.irq_level = std::min((value + 1) * kIrqLevelUnit, kFifoSize - kLargestFrame);
    } else {
        set_format(value);
    }
    p86_schedule_irq();
}

u8 p86port_read_format(Port /*port*/) {
    return pcm.format;
}

// A byte beyond what the guest may write is stored all the same, at the cost of the oldest.
void p86port_write_fifo(Port /*port*/, u8 value) {
    bool refilled_above_level = false;
    {
        const SoundLock lock;
        pcm.virtual_count = std::min(pcm.virtual_count + 1, kFifoSize);
        pcm.ring[pcm.write_pos] = value;
        pcm.write_pos = (pcm.write_pos + 1) % pcm.ring.size();
        if (++pcm.real_count >= pcm.slack + kFifoSize) {
            pcm.real_count -= kLargestFrame;
            pcm.read_pos = (pcm.read_pos + kLargestFrame) % pcm.ring.size();
        }
        pcm.request = 1;
        refilled_above_level = pcm.virtual_count == pcm.irq_level + 1;
    }
    // Refilled above the level after the guest took the interrupt back: the next is due when it drains there.
    if (refilled_above_level) {
        p86_schedule_irq();
    }
}

struct PortHandlers {
    Port port;
    IoWriteHandler write;
    IoReadHandler read;
};

constexpr std::array<PortHandlers, 8> kPorts{{
    {kBoardModePort, p86port_write_mode, p86port_read_id},
    {0xA462, nullptr, p86port_read_zero},
    {0xA464, nullptr, p86port_read_zero},
    {0xA466, p86port_write_volume, p86port_read_status},
    {0xA468, p86port_write_control, p86port_read_control},
    {0xA46A, p86port_write_format, p86port_read_format},
    {0xA46C, p86port_write_fifo, p86port_read_zero},
    {0xA46E, nullptr, p86port_read_zero},
}};

// --- Mixing

// One channel of the format, and the side on which it is heard.
struct Lane {
    Pcm86Channel& samples;
    s32 MixFrame::*side;
    s32 sum = 0;
};

// Samples are signed, high byte first. When the ring has run dry the mixer starts again from silence.
bool take_frame(Pcm86State& state, std::span<Lane> lanes, s32 sample_bytes) {
    const s32 frame_bytes = sample_bytes * static_cast<s32>(lanes.size());
    const s32 kept = (state.control & kControlPlay) != 0 ? 0 : state.virtual_count;
    if (state.real_count - kept < frame_bytes) {
        state.playing_out = 0;
        state.phase = 0;
        state.mono = state.left = state.right = {};
        return false;
    }
    state.real_count -= frame_bytes;
    const auto next_byte = [&state] { return state.ring[state.read_pos++ % state.ring.size()]; };
    for (Lane& lane : lanes) {
        const u8 high = next_byte();
        const u8 low = sample_bytes == 2 ? next_byte() : 0;
        lane.samples = {static_cast<s16>(make_word(low, high)), lane.samples.current};
    }
    return true;
}

// These two leave an output frame in the lanes' sums, in 1/1024. False when the ring has run dry.
bool interpolate(Pcm86State& state, std::span<Lane> lanes, s32 sample_bytes) {
    if (state.phase < 0) {
        state.phase += kOne;
        if (!take_frame(state, lanes, sample_bytes)) {
            return false;
        }
    }
    for (Lane& lane : lanes) {
        lane.sum = lane.samples.previous * state.phase + lane.samples.current * (kOne - state.phase);
    }
    state.phase -= state.up_step + pcm86_config.up_fraction.carry();
    return true;
}

bool average(Pcm86State& state, std::span<Lane> lanes, s32 sample_bytes) {
    for (Lane& lane : lanes) {
        lane.sum = lane.samples.current * -state.phase;
    }
    for (state.phase += kOne; state.phase > 0;) {
        const s32 step = state.down_step + pcm86_config.down_fraction.carry();
        if (!take_frame(state, lanes, sample_bytes)) {
            return false;
        }
        for (Lane& lane : lanes) {
            lane.sum += lane.samples.current * std::min(state.phase, step);
        }
        state.phase -= step;
    }
    return true;
}

void mix_lanes(Pcm86State& state, std::span<MixFrame> frames, std::span<Lane> lanes, s32 sample_bytes) {
    const auto resample = state.up_step < kOne ? interpolate : average;
    for (MixFrame& frame : frames) {
        if (!resample(state, lanes, sample_bytes)) {
            return;
        }
        for (const Lane& lane : lanes) {
            frame.*lane.side += static_cast<s32>((s64{lane.sum >> 6} * state.output_level) >> 14);
        }
    }
}

template <s32 kSampleBytes>
void mix_mono(Pcm86State& state, std::span<MixFrame> frames) {
    Lane lane{state.mono, (state.format & kFormatLeft) != 0 ? &MixFrame::left : &MixFrame::right};
    mix_lanes(state, frames, {&lane, 1}, kSampleBytes);
}

template <s32 kSampleBytes>
void mix_stereo(Pcm86State& state, std::span<MixFrame> frames) {
    std::array lanes{Lane{state.left, &MixFrame::left}, Lane{state.right, &MixFrame::right}};
    mix_lanes(state, frames, lanes, kSampleBytes);
}

constexpr auto p86_mix_8bit_mono = mix_mono<1>;
constexpr auto p86_mix_8bit_stereo = mix_stereo<1>;
constexpr auto p86_mix_16bit_mono = mix_mono<2>;
constexpr auto p86_mix_16bit_stereo = mix_stereo<2>;

bool holds_samples(const Pcm86Channel& channel) {
    return is_between(channel.current, -0x8000, 0x7FFF) && is_between(channel.previous, -0x8000, 0x7FFF);
}

}  // namespace

// The steps and the output level are not checked, since p86_update_volume replaces them.
bool is_loadable(const Pcm86State& state) {
    constexpr s32 kMaxSlack = kRates[0].slack_samples * kLargestFrame;
    return is_between(state.phase, -kOne, kOne) && holds_samples(state.mono) && holds_samples(state.left) &&
           holds_samples(state.right) && state.write_pos < state.ring.size() &&
           is_between(state.real_count, 0, kFifoSize + kMaxSlack) &&
           is_between(state.virtual_count, 0, kFifoSize) && is_between(state.slack, 0, kMaxSlack) &&
           is_between(state.irq_level, 0, kFifoSize) && is_between(state.attenuation, 0, 15) &&
           state.sample_period != 0 && state.frame_shift <= 2 && state.playing_out <= 1 &&
           state.frame_mask == (1 << state.frame_shift) - 1;
}

void p86_set_rate(u32 rate) {
    pcm86_config.rate = rate;
}

void p86_set_volume(u32 volume) {
    pcm86_config.volume = volume;
    p86_update_volume();
}

void p86_reset() {
    const SoundLock lock;
    pcm = {};
    pcm.irq_level = kIrqLevelUnit;
    pcm.sample_period = sample_period_of(kRates[0].rate8);
    set_format(kFormatAtReset);
    update_steps();
}

// The sample period stays as it was saved, so that the guest's interrupts go on at the same times.
void p86_update_volume() {
    const SoundLock lock;
    update_level();
    update_steps();
}

void p86port_bind() {
    mixed = false;
    snd_add_stream<p86_mix>(pcm);
    snd_set_sync_hook(catch_up);
    for (const PortHandlers& handlers : kPorts) {
        ioport_set_writer(handlers.port, handlers.write);
        ioport_set_reader(handlers.port, handlers.read);
    }
}

// A flag that the check finds due is on the board's request line as well: the event that would have raised it
// finds the request taken and stays silent, so a guest that read the control port first would wait for ever.
bool p86_check_irq() {
    if (pcm.irq_flag == 0 && (pcm.control & kControlIrqEnable) != 0) {
        snd_sync();
        if (pcm.request != 0 && flag_irq_if_low()) {
            pic_raise(opn_timers.irq);
        }
    }
    return pcm.irq_flag != 0;
}

void p86_on_fifo_event(EventItem& /*item*/) {
    if (pcm.request != 0) {
        snd_sync();
        interrupt_or_wait();
    }
}

void p86_mix(Pcm86State& state, std::span<MixFrame> frames) {
    if (((state.control & kControlPlay) == 0 && state.playing_out == 0) || state.up_step == 0) {
        return;
    }
    const bool bytes = (state.format & kFormat8Bit) != 0;
    if ((state.format & kFormatStereo) == kFormatStereo) {
        (bytes ? p86_mix_8bit_stereo : p86_mix_16bit_stereo)(state, frames);
    } else if ((state.format & kFormatStereo) != 0) {
        (bytes ? p86_mix_8bit_mono : p86_mix_16bit_mono)(state, frames);
    }
    mixed = true;
}

}  // namespace mge
