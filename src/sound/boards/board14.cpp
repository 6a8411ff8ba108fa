// The PC-9801-14's ports. See board14.h.

#include "sound/boards/board14.h"

#include "devices/pit.h"
#include "sound/boards/music_timer.h"
#include "sound/boards/sound_bus.h"
#include "sound/generators/tone_generator.h"

namespace mge {

MusicGenRegs music_gen_regs;

namespace {

constexpr Port kKeyPorts = 0x088;
constexpr Port kControlPorts = 0x188;

// A rise of the first bit starts a run of keys at channel 0; a fall of the second moves on to the next.
constexpr u8 kStrobeRun = 0x80;
constexpr u8 kStrobeNext = 0x40;

// The 8255's control port: a word with this bit chooses its modes, which clears its output latches; any
// other sets (bit 0) or clears one bit of port C (bits 1-3), as a write of the whole port with that bit
// changed would.
constexpr u8 kPpiModeSet = 0x80;

constexpr u8 kSwitchesAt8E = 0x08;
constexpr u8 kSwitchesAt18E = 0x80;

constexpr MusicTimer kTimer{
    .counter = kPitBoard14, .too_small = 4, .prescaler = 8, .irq = 12, .callback = b14_on_timer};

MusicGenRegs& regs = music_gen_regs;

u8& latch_at(Port port) {
    return regs.latches[port >> 1 & 1];
}

void write_latch(Port port, u8 value) {
    latch_at(port) = value;
}

u8 read_latch(Port port) {
    return latch_at(port);
}

void write_strobe(Port /*port*/, u8 value) {
    const u8 old = regs.strobe;
    regs.strobe = value;
    if ((value & kStrobeRun) == 0) {
        return;
    }
    if ((old & kStrobeRun) == 0) {
        regs.write_pending = 1;
        regs.channel = 0;
    } else if (regs.write_pending != 0) {
        regs.write_pending = 0;
        regs.keys[regs.channel] = value;
        tgen_set_key(regs.channel, value);
    } else if ((old & ~value & kStrobeNext) != 0) {
        regs.write_pending = 1;
        regs.channel = (regs.channel + 1) % kToneChannelCount;
    }
}

void write_ppi_control(Port port, u8 value) {
    if ((value & kPpiModeSet) != 0) {
        regs.latches = {};
        write_strobe(port, 0);
        return;
    }
    const u8 bit = static_cast<u8>(1U << (value >> 1 & 7));
    write_strobe(port, static_cast<u8>((value & 1) != 0 ? regs.strobe | bit : regs.strobe & ~bit));
}

u8 read_strobe(Port /*port*/) {
    return regs.strobe;
}

void write_enable(Port /*port*/, u8 value) {
    regs.enable_mask = value;
    tgen_set_enable(value);
}

u8 read_enable(Port /*port*/) {
    return regs.enable_mask;
}

u8 read_count(Port /*port*/) {
    return pit_read_count(pit.counters[kPitBoard14]);
}

template <u8 kValue>
u8 read_constant(Port /*port*/) {
    return kValue;
}

}  // namespace

bool is_loadable(const MusicGenRegs& saved) {
    return saved.channel < kToneChannelCount;
}

void b14_reset() {
    regs = {};
    srom_load(kSoundRomAddress, "14");
}

void b14_bind() {
    snd_add_stream<tgen_mix>(tone_generator);
    sbus_attach_ports(kKeyPorts, {write_latch, write_latch, write_strobe, write_ppi_control},
                      {read_latch, read_latch, read_strobe, read_constant<kSwitchesAt8E>});
    sbus_attach_ports(
        kControlPorts,
        {write_enable, write_enable, music_timer_write_count<kTimer>, music_timer_write_control<kTimer>},
        {read_enable, read_enable, read_count, read_constant<kSwitchesAt18E>});
}

void b14_replay_registers() {
    for (unsigned channel = 0; channel < kToneChannelCount; ++channel) {
        tgen_set_key(channel, regs.keys[channel]);
    }
    tgen_set_enable(regs.enable_mask);
}

u16 b14_read_timer() {
    const PitCounter& counter = pit.counters[kPitBoard14];
    return pit_count_in_period(counter, kTimer.current_count(), counter.period(kTimer.too_small));
}

void b14_on_timer(EventItem& item) {
    kTimer.expire(item);
}

}  // namespace mge
