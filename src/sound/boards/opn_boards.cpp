// Each OPN board in turn: how it wires its chips, its port handlers, its reset and its bind.

#include "sound/boards/opn_boards.h"

#include <initializer_list>

#include "core/settings/config.h"
#include "sound/boards/opn_ports.h"
#include "sound/boards/opn_timers.h"
#include "sound/boards/sound_board.h"
#include "sound/boards/sound_bus.h"
#include "sound/boards/wss_ports.h"
#include "sound/generators/adpcm.h"
#include "sound/generators/codec.h"
#include "sound/generators/fm.h"
#include "sound/generators/pcm86.h"
#include "sound/generators/psg.h"
#include "sound/generators/rhythm.h"

namespace mge {

namespace {

// The jumpered boards take their place relative to this: the 26K and the Speak and Spark boards
// subtract port_offset from it, while the 86 adds it.
constexpr Port kOpnBase = 0x188;

// The jumpers of the 26K, the Speak board and the Spark board.
constexpr u8 kJumperRomSlot = 0x07;
// Set, it gives a port_offset of 0; clear, the board moves by kAlternatePortOffset.
constexpr u8 kJumperUsualPorts = 0x10;

// In the form that fmtmr_reset takes from the 26K's jumpers, for the boards whose reset reads no
// interrupt setting.
constexpr u8 kSelectIrq12 = 0xC0;

// The switches of the 86.
constexpr u8 k86UsualPorts = 0x01;
constexpr u8 k86Rom = 0x02;
// b86_reset shifts this bit up five places to 0x80 and the next one up three to 0x40, so both
// switches on give 0xC0, the same as kSelectIrq12.
constexpr u8 k86IrqHigh = 0x04;
constexpr u8 k86IrqLow = 0x08;

// The FM channels of the generator's banks, for fm_set_channels.
constexpr u32 kChannels0To2 = 0x007;
constexpr u32 kChannels3To5 = 0x038;
constexpr u32 kChannels6To8 = 0x1C0;

constexpr u8 kStopAllRhythm = 0xFF;

// The count is kept in fm_registers as well as in the generator, so a change of channels must go
// through here for the two to agree.
void set_channels(u8 count, u32 mask) {
    fm_registers.fm_channels = count;
    fm_set_channels(count, mask);
}

// Only records the port offset; the ports move when the board's bind next attaches them. Reset
// therefore has to come before bind.
void read_jumpers(u8 jumpers, std::string_view rom_name) {
    fmtmr_reset(jumpers & kOpnSettingIrq);
    srom_load_slot(jumpers & kJumperRomSlot, rom_name);
    fm_registers.port_offset = (jumpers & kJumperUsualPorts) != 0 ? 0 : kAlternatePortOffset;
}

// The extension gives the chip three more channels, and pans to the three that it had.
void switch_extension(bool on, u8 channel_base) {
    // With the 86 alone the base is 0 and the mask 0x007; behind a 26K the base is 3 and the mask
    // 0x038. The second bank is never named here, so each reset has to mark it with kFmStereo
    // beforehand.
    const u32 first_bank = kChannels0To2 << channel_base;
    fm_registers.extension = on ? 1 : 0;
    if (on) {
        set_channels(channel_base + kFmOpnaChannels, kFmStereo | first_bank);
    } else {
        set_channels(channel_base + kFmBankChannels, first_bank);
        // Rhythm notes that are still sounding would otherwise play on after the extension is
        // gone.
        rhy_write_register(rhythm_set, kRhythmRegKey, kStopAllRhythm);
    }
}

// `images` names the register image of each bank of the generator in turn.
void bind_fm_and_psg(std::initializer_list<unsigned> images, unsigned psg_count) {
    // The place in the list decides the generator's channels, the number decides whose registers
    // they get. For {2, 0, 1}, image 2 goes to channels 0-2, image 0 to 3-5 and image 1 to 6-8.
    // The order must match the channel_base of each chip's wiring.
    unsigned channel_base = 0;
    for (const unsigned image : images) {
        board_replay_fm(channel_base, fm_registers.images[image]);
        channel_base += kFmBankChannels;
    }
    snd_add_stream<fm_mix>(fm_control);
    // The chips are taken from the front of psg_chips, so psg_count must not exceed its size, and
    // a wiring that names a later PSG needs a count that reaches it.
    for (PsgState& psg : std::span(psg_chips).first(psg_count)) {
        psg_replay_registers(psg);
        snd_add_stream<psg_mix>(psg);
    }
}

void bind_opna(std::initializer_list<unsigned> images, unsigned psg_count) {
    bind_fm_and_psg(images, psg_count);
    // The LFO of each OPNA: the first bank of the first chip, or of the second behind its first's two.
    unsigned channel_base = 0;
    for (const unsigned image : images) {
        // {0, 1, 2, 3} sets an LFO at channel 0 and another at channel 6. In {2, 0, 1}, image 2
        // stands at channel 0 and is passed over, since there it belongs to the 26K, and only
        // image 0 at channel 3 sets one.
        if (image == 0 || (image == 2 && channel_base == kFmOpnaChannels)) {
            fm_set_lfo(channel_base, fm_registers.images[image][kFmRegLfo]);
        }
        channel_base += kFmBankChannels;
    }
    // There is one rhythm set, and its registers are in image 0 wherever that image stands in the
    // list.
    board_replay_rhythm(rhythm_set, fm_registers.images[0]);
    rhy_bind(rhythm_set);
}

// --- PC-9801-26K

constexpr OpnWiring k26{};

// The wiring is a template argument, so each of these is a complete port handler, and one shared
// routine serves boards that are wired differently.
constexpr auto b26_write_addr = opn_writer<k26, opn_write_addr>;
constexpr auto b26_write_data = opn_writer<k26, opn_write_data>;
constexpr auto b26_read_status = opn_reader<k26, opn_read_status>;
constexpr auto b26_read_data = opn_reader<k26, opn_read_data>;

// --- PC-9801-86

constexpr OpnWiring k86{.kind = OpnKind::SwitchedOpna, .ready_flag = true};
// Serves only the extended status and data ports of the 86 with ADPCM; its other ports keep the
// k86 handlers.
constexpr OpnWiring k86Adpcm{.kind = OpnKind::SwitchedOpna, .adpcm = true};

constexpr auto b86_write_addr = opn_writer<k86, opn_write_addr>;
constexpr auto b86_write_data = opn_writer<k86, opn_write_data>;
constexpr auto b86_write_addr_ext = opn_writer<k86, opn_write_addr_ext>;
constexpr auto b86_write_data_ext = opn_writer<k86, opn_write_data_ext>;
constexpr auto b86_write_data_ext_adpcm = opn_writer<k86Adpcm, opn_write_data_ext>;
constexpr auto b86_read_status = opn_reader<k86, opn_read_status>;
constexpr auto b86_read_data = opn_reader<k86, opn_read_data>;
constexpr auto b86_read_status_ext = opn_reader<k86, opn_read_status_ext>;
constexpr auto b86_read_data_ext = opn_reader<k86, opn_read_data_ext>;
constexpr auto b86_read_status_ext_adpcm = opn_reader<k86Adpcm, opn_read_status_ext>;
constexpr auto b86_read_data_ext_adpcm = opn_reader<k86Adpcm, opn_read_data_ext>;

void b86_mode_switch(bool on) {
    switch_extension(on, 0);
}

// --- PC-9801-26K and PC-9801-86 together. The 26K has the first FM channels and the first PSG.

constexpr OpnWiring kPair26{.second_chip = true, .joystick = false};
// Channel base 3 and PSG 1 put this chip behind the 26K's. b2686_bind lists the images in the same
// order, 2 before 0 and 1, and binds two PSGs, so these have to change together.
constexpr OpnWiring kPair86{.kind = OpnKind::SwitchedOpna,
                            .channel_base = kFmBankChannels,
                            .psg = 1,
                            .ready_flag = true,
                            .latches_ext_data = false};

constexpr auto b2686_write_addr_26 = opn_writer<kPair26, opn_write_addr>;
constexpr auto b2686_write_data_26 = opn_writer<kPair26, opn_write_data>;
constexpr auto b2686_read_status_26 = opn_reader<kPair26, opn_read_status>;
constexpr auto b2686_read_data_26 = opn_reader<kPair26, opn_read_data>;

constexpr auto b2686_write_addr = opn_writer<kPair86, opn_write_addr>;
constexpr auto b2686_write_data = opn_writer<kPair86, opn_write_data>;
constexpr auto b2686_write_addr_ext = opn_writer<kPair86, opn_write_addr_ext>;
constexpr auto b2686_write_data_ext = opn_writer<kPair86, opn_write_data_ext>;
constexpr auto b2686_read_status = opn_reader<kPair86, opn_read_status>;
constexpr auto b2686_read_data = opn_reader<kPair86, opn_read_data>;
constexpr auto b2686_read_status_ext = opn_reader<kPair86, opn_read_status_ext>;
constexpr auto b2686_read_data_ext = opn_reader<kPair86, opn_read_data_ext>;

// With a base of 3 the extension takes the total from six channels to nine; the 26K's three are
// counted in both.
void b2686_mode_switch(bool on) {
    switch_extension(on, kPair86.channel_base);
}

// --- PC-9801-118

constexpr OpnWiring k118{.kind = OpnKind::SwitchedOpna, .rhythm_when_off = true};
constexpr u8 k118BoardId = 0x80;

constexpr auto b118_write_addr = opn_writer<k118, opn_write_addr>;
constexpr auto b118_write_data = opn_writer<k118, opn_write_data>;
constexpr auto b118_write_addr_ext = opn_writer<k118, opn_write_addr_ext>;
constexpr auto b118_write_data_ext = opn_writer<k118, opn_write_data_ext>;
constexpr auto b118_read_status = opn_reader<k118, opn_read_status>;
constexpr auto b118_read_data = opn_reader<k118, opn_read_data>;
constexpr auto b118_read_status_ext = opn_reader<k118, opn_read_status_ext>;
constexpr auto b118_mode_switch = b86_mode_switch;

// The whole byte is stored, but only the extension bit acts here, and only that bit reads back.
void b118_write_mode(Port /*port*/, u8 value) {
    codec_state.mode = value;
    b118_mode_switch((value & kBoardModeExtension) != 0);
}

u8 b118_read_mode(Port /*port*/) {
    return k118BoardId | (codec_state.mode & kBoardModeExtension);
}

// --- Speak board and Spark board

constexpr OpnWiring kSpeak{.kind = OpnKind::Opna, .adpcm = true};
// Its channels start behind the six of the first chip, where bind_opna finds image 2 and gives it
// an LFO of its own.
constexpr OpnWiring kSparkSecond{.kind = OpnKind::Opna, .second_chip = true, .channel_base = kFmOpnaChannels};
constexpr Port kSparkSecondBase = 0x588;

constexpr auto bspb_write_addr = opn_writer<kSpeak, opn_write_addr>;
constexpr auto bspb_write_data = opn_writer<kSpeak, opn_write_data>;
constexpr auto bspb_write_addr_ext = opn_writer<kSpeak, opn_write_addr_ext>;
constexpr auto bspb_write_data_ext = opn_writer<kSpeak, opn_write_data_ext>;
constexpr auto bspb_read_status = opn_reader<kSpeak, opn_read_status_ext>;  // at both status ports
constexpr auto bspb_read_data = opn_reader<kSpeak, opn_read_data>;
constexpr auto bspb_read_data_ext = opn_reader<kSpeak, opn_read_data_ext>;

constexpr auto bspb_write_addr2 = opn_writer<kSparkSecond, opn_write_addr>;
// bspb_bind_spark binds a single PSG and a single rhythm set, both the first chip's, so this
// chip's first data port has only FM to write to.
constexpr auto bspb_write_data2 = opn_writer<kSparkSecond, opn_write_data_fm_only>;
constexpr auto bspb_write_addr2_ext = opn_writer<kSparkSecond, opn_write_addr_ext>;
constexpr auto bspb_write_data2_ext = opn_writer<kSparkSecond, opn_write_data_ext>;
constexpr auto bspb_read_status2 = opn_reader<kSparkSecond, opn_read_status>;
constexpr auto bspb_read_status2_ext = opn_reader<kSparkSecond, opn_read_status_ext>;

// The second chip reads back bank 0 at both of its data ports.
u8 bspb_read_data2_ext(Port /*port*/) {
    const FmRegisterImage& image = fm_registers.images[2];
    // The latch holds whatever register number the guest chose, so it is checked before it indexes
    // the image; a number past the end reads as an open bus.
    return fm_registers.addr_latch2 < image.size() ? image[fm_registers.addr_latch2] : kOpenBus;
}

// Unlike the extended port, this one hides the registers below 0x20: 0x1F reads as an open bus,
// 0x20 comes from the image. The chip id reads as 0, whatever the image holds.
u8 bspb_read_data2(Port port) {
    constexpr u32 kFirstWiredRegister = 0x20;
    if (fm_registers.addr_latch2 < kFirstWiredRegister) {
        return kOpenBus;
    }
    return fm_registers.addr_latch2 == kOpnRegChipId ? 0 : bspb_read_data2_ext(port);
}

// Every channel of its OPNAs, the Spark board's second chip's too, has its own pan.
void reset_speak(u8 channels) {
    read_jumpers(machine_config.speak_jumpers, "SPB");
    // The mask has one bit for each channel: six channels give 0x3F.
    set_channels(channels, kFmStereo | ((1U << channels) - 1));
}

void bind_speak(std::initializer_list<unsigned> images) {
    bind_opna(images, 1);
    snd_add_awaited_stream<adp_mix>(adpcm_state);
    sbus_attach_ports(kOpnBase - fm_registers.port_offset,
                      {bspb_write_addr, bspb_write_data, bspb_write_addr_ext, bspb_write_data_ext},
                      {bspb_read_status, bspb_read_data, bspb_read_status, bspb_read_data_ext});
}

}  // namespace

void b26_reset() {
    read_jumpers(machine_config.board26_jumpers, "26");
    // An empty mask without kFmStereo: no channel of this board has a pan of its own.
    set_channels(kFmBankChannels, 0);
}

void b26_bind() {
    bind_fm_and_psg({0}, 1);
    sbus_attach_ports(kOpnBase - fm_registers.port_offset, {b26_write_addr, b26_write_data},
                      {b26_read_status, b26_read_data});
}

void b86_reset() {
    const u8 switches = machine_config.board86_jumpers;
    // Its two interrupt switches stand for bits 7 and 6 of the 26K's jumpers, the other way round.
    fmtmr_reset((switches & k86IrqHigh) << 5 | (switches & k86IrqLow) << 3 | (switches & kOpnSettingJumper4));
    // Only three channels play at first, but the second bank is marked already, because
    // switch_extension adds the channels later without naming them in its mask.
    set_channels(kFmBankChannels, kFmStereo | kChannels3To5);
    if ((switches & k86Rom) != 0) {
        srom_load(kSoundRomAddress, "86");
    }
    fm_registers.port_offset = (switches & k86UsualPorts) != 0 ? 0 : kAlternatePortOffset;
    board_set_mode_hook(b86_mode_switch);
}

void b86_bind() {
    bind_opna({0, 1}, 1);
    p86port_bind();
    sbus_attach_ports(kOpnBase + fm_registers.port_offset,
                      {b86_write_addr, b86_write_data, b86_write_addr_ext, b86_write_data_ext},
                      {b86_read_status, b86_read_data, b86_read_status_ext, b86_read_data_ext});
}

// The plain bind comes first, since it attaches handlers at the same ports; the second pass then
// names only the three that deal with ADPCM.
void b86_bind_adpcm() {
    b86_bind();
    snd_add_awaited_stream<adp_mix>(adpcm_state);
    sbus_attach_ports(kOpnBase + fm_registers.port_offset,
                      {nullptr, nullptr, nullptr, b86_write_data_ext_adpcm},
                      {nullptr, nullptr, b86_read_status_ext_adpcm, b86_read_data_ext_adpcm});
}

void b2686_reset() {
    fmtmr_reset(kSelectIrq12);
    // Three channels for each chip. Channels 6-8 are the 86's second bank, which stays silent
    // until the extension is switched on.
    set_channels(2 * kFmBankChannels, kFmStereo | kChannels6To8);
    srom_load(kSoundRomAddress, "86");
    board_set_mode_hook(b2686_mode_switch);
}

void b2686_bind() {
    bind_opna({2, 0, 1}, 2);
    p86port_bind();
    // Neither board's jumpers are consulted for the ports: the 26K always goes to the alternate
    // place below, which leaves the usual one to the 86.
    sbus_attach_ports(kOpnBase - kAlternatePortOffset, {b2686_write_addr_26, b2686_write_data_26},
                      {b2686_read_status_26, b2686_read_data_26});
    sbus_attach_ports(kOpnBase,
                      {b2686_write_addr, b2686_write_data, b2686_write_addr_ext, b2686_write_data_ext},
                      {b2686_read_status, b2686_read_data, b2686_read_status_ext, b2686_read_data_ext});
}

void b118_reset() {
    fmtmr_reset(kSelectIrq12);
    set_channels(kFmBankChannels, kFmStereo | kChannels3To5);
    wss_reset();
    srom_load(kSoundRomAddress, "118");
    board_set_mode_hook(b118_mode_switch);
}

void b118_bind() {
    bind_opna({0, 1}, 1);
    wss_bind();
    // Four ports take writes but only three have a reader: the extended data port gets none.
    sbus_attach_ports(kOpnBase, {b118_write_addr, b118_write_data, b118_write_addr_ext, b118_write_data_ext},
                      {b118_read_status, b118_read_data, b118_read_status_ext});
    ioport_set_writer(kBoardModePort, b118_write_mode);
    ioport_set_reader(kBoardModePort, b118_read_mode);
}

void bspb_reset_speak() {
    reset_speak(kFmOpnaChannels);
}

void bspb_bind_speak() {
    bind_speak({0, 1});
}

void bspb_reset_spark() {
    reset_speak(kFmChannelCount);
}

void bspb_bind_spark() {
    bind_speak({0, 1, 2, 3});
    // The second chip moves by the same offset as the first, which reset_speak has read from the
    // jumpers, so the distance between the two stays 0x400.
    sbus_attach_ports(kSparkSecondBase - fm_registers.port_offset,
                      {bspb_write_addr2, bspb_write_data2, bspb_write_addr2_ext, bspb_write_data2_ext},
                      {bspb_read_status2, bspb_read_data2, bspb_read_status2_ext, bspb_read_data2_ext});
}

}  // namespace mge
