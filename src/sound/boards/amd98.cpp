// The AMD-98's drums, which are damped sine waves, and its ports. See amd98.h.

#include "sound/boards/amd98.h"

#include <cmath>
#include <numbers>

#include "devices/pit.h"
#include "sound/boards/music_timer.h"
#include "sound/generators/psg.h"
#include "sound/stream/sample_player.h"

namespace mge {

AmdLatch amd_latch;

namespace {

// --- Drums

struct Drum {
    double amplitude;
    double frequency;  // Hz
    // What is left of each after kDrumTimeUnit.
    double decay;
    // Factor on the phase step for each kDrumTimeUnit. At 0.996 the pitch falls to about half
    // within a second, which is some 172 units.
    double glide;
};

constexpr double kDrumTimeUnit = 256.0 / 44100;
constexpr double kSteady = 1.0;
constexpr double kInaudible = 128;

constexpr std::array<Drum, 4> kDrums{{
    {24000, 44100 / 889.0476190476, 0.9446717478, kSteady},
    {6400, 172.9411764706, 0.8665145391, 0.996},
    {9600, 213.0, 0.8665145391, 0.996},
    {12000, 44100 / 255.44, 0.8538230481, kSteady},
}};
constexpr u8 kAllDrums = 0x0F;

// Kept from amd_init, because the drums are made only when amd_bind first needs them.
u32 drum_rate;
std::array<DecodedSample, kDrums.size()> drum_samples;
SampleSet drum_set;

// It ends where the wave first rises through zero after it has died away, and after a second at the latest.
DecodedSample synthesise(const Drum& drum, u32 rate) {
    // The first drum starts at 24000 and falls below kInaudible after about 92 units, or 0.53 s;
    // the loop then runs on to the next rising zero, so that the sample ends without a step.
    DecodedSample sample;
    const double step = 2 * std::numbers::pi * drum.frequency / rate;
    double phase = 0;
    double previous = 0;
    for (u32 n = 0; n < rate; ++n) {
        const double time = n / kDrumTimeUnit / rate;
        // A steady pitch takes its phase straight from n, which gathers no rounding error. A
        // gliding one has to add up steps that shrink as it goes.
        phase = drum.glide == kSteady ? n * step : phase + step * std::pow(drum.glide, time);
        const double amplitude = drum.amplitude * std::pow(drum.decay, time);
        const double wave = std::sin(phase);
        if (amplitude < kInaudible && previous < 0 && wave >= 0) {
            break;
        }
        sample.data.push_back(static_cast<s16>(amplitude * wave));
        previous = wave;
    }
    return sample;
}

void make_drums() {
    for (std::size_t k = 0; k < kDrums.size(); ++k) {
        drum_samples[k] = synthesise(kDrums[k], drum_rate);
        SampleVoice& voice = drum_set.voices[k];
        smp_assign(voice, drum_samples[k]);
        voice.flags = kVoiceLeft | kVoiceRight;
        voice.volume = kVoiceUnityGain;
    }
    // This also marks the drums as made: amd_bind makes them only while the limit is zero.
    drum_set.bit_limit = kAllDrums;
}

// --- Ports

constexpr Port kPortSelectA = 0xD8;
constexpr Port kPortSelectB = 0xD9;
constexpr Port kPortDataA = 0xDA;
constexpr Port kPortDataB = 0xDB;
constexpr Port kPortTimerCount = 0xDC;
constexpr Port kPortTimerControl = 0xDE;

// The second PSG's output port drives the third's bus control, and the first's is its data bus.
constexpr u8 kBusStrobe = 0x01;
// The bits that tell the commands apart. Both commands need bit 7 clear and bit 6 set; bit 1 then
// chooses between selecting a register and writing to it.
constexpr u8 kBusCommand = 0xC2;
constexpr u8 kBusSelect = 0x42;
constexpr u8 kBusWrite = 0x40;

// The first channel is heard on the right, the second on both sides and the third on the left.
constexpr std::array<u8, 3> kChannelPans{kPsgMuteLeft, 0, kPsgMuteRight};

constexpr MusicTimer kTimer{
    .counter = kPitAmd98, .too_small = 8, .prescaler = 1, .irq = 13, .callback = amd_on_timer};

// Odd ports belong to the second PSG.
u8& select_at(Port port) {
    return (port & 1) == 0 ? amd_latch.select_a : amd_latch.select_b;
}

PsgState& psg_at(Port port) {
    return psg_chips[port & 1];
}

// Port A has no connection: writes to it are dropped and reads give the open bus.
bool is_wired(u8 reg) {
    return reg < kPsgPortA || reg == kPsgPortB;
}

// The third PSG's own output port triggers the drums.
void write_third_psg(u8 value) {
    if (amd_latch.select_c < kPsgPortA) {
        psg_write_register(psg_chips[2], amd_latch.select_c, value);
    } else if (amd_latch.select_c == kPsgPortB) {
        const SoundChange change;
        // Each of the low four bits starts the drum of that index in kDrums, so 05h starts the
        // first and the third.
        smp_start(drum_set, value & kAllDrums);
    }
}

// The command is carried out when the strobe falls.
void drive_bus(u8 control) {
    // The register still holds the previous control byte here, since write_data stores the new one
    // afterwards. The command is taken from that old byte: with 07h on the data bus, 43h followed
    // by 42h selects register 7 of the third PSG, and 41h followed by 40h writes 07h to the
    // selected register.
    const u8 old = psg_read_register(psg_chips[1], kPsgPortB);
    if ((old & ~control & kBusStrobe) == 0) {
        return;
    }
    const u8 data = psg_read_register(psg_chips[0], kPsgPortB);
    if ((old & kBusCommand) == kBusSelect) {
        amd_latch.select_c = data;
    } else if ((old & kBusCommand) == kBusWrite) {
        write_third_psg(data);
    }
}

void write_select(Port port, u8 value) {
    select_at(port) = value;
}

void write_data(Port port, u8 value) {
    const u8 reg = select_at(port);
    // This must come before the register write below, or drive_bus would compare the new byte with
    // itself and never see the strobe fall.
    if (port == kPortDataB && reg == kPsgPortB) {
        drive_bus(value);
    }
    if (is_wired(reg)) {
        psg_write_register(psg_at(port), reg, value);
    }
}

u8 read_data(Port port) {
    return is_wired(select_at(port)) ? psg_read_register(psg_at(port), select_at(port)) : kOpenBus;
}

}  // namespace

void amd_init(u32 rate) {
    // Samples made for an earlier rate are dropped, and amd_bind makes them again at the new one.
    amd_free_samples();
    drum_rate = rate;
}

void amd_free_samples() {
    // The voices were assigned from drum_samples, so the set is released before the samples are
    // emptied.
    smp_release(drum_set);
    drum_samples = {};
}

void amd_bind() {
    if (drum_set.bit_limit == 0) {
        make_drums();
    }
    drum_set.play_mask = 0;
    for (PsgState& psg : psg_chips) {
        for (unsigned channel = 0; channel < kChannelPans.size(); ++channel) {
            psg_set_pan(psg, channel, kChannelPans[channel]);
        }
        psg_replay_registers(psg);
        snd_add_stream<psg_mix>(psg);
    }
    snd_add_stream<smp_mix>(drum_set);

    // The select ports get a writer but no reader here, unlike the data ports.
    for (const Port port : {kPortSelectA, kPortSelectB}) {
        ioport_set_writer(port, write_select);
    }
    for (const Port port : {kPortDataA, kPortDataB}) {
        ioport_set_writer(port, write_data);
        ioport_set_reader(port, read_data);
    }
    ioport_set_writer(kPortTimerCount, music_timer_write_count<kTimer>);
    ioport_set_writer(kPortTimerControl, music_timer_write_control<kTimer>);
}

void amd_on_timer(EventItem& item) {
    kTimer.expire(item);
}

}  // namespace mge
