// The codec's eight ports in the manner of the Windows Sound System, an auxiliary pair, and the three fixed
// ports through which the guest moves them.

#include "sound/boards/wss_ports.h"

#include "core/board.h"
#include "sound/boards/sound_board.h"
#include "sound/generators/codec.h"

namespace mge {

namespace {

// The guest first writes an entry number and command bits to the index port, then reads or writes
// the halves of that entry's base address at the other two.
constexpr Port kPortRelocationIndex = 0xC24;
constexpr Port kPortRelocationLow = 0xC2B;
constexpr Port kPortRelocationHigh = 0xC2D;

constexpr u8 kRelocationEntry = 0x07;
// A move needs bit 5 set and bit 3 clear: index 20h opens the codec's entry and 25h the auxiliary
// one, while 05h or 28h leaves both as they are.
constexpr u8 kRelocationCommand = 0x28;
constexpr u8 kRelocationWrite = 0x20;
constexpr u8 kRelocationPresent = 0x80;

// The two entries of the port map that can be moved. The others are only there to be read.
constexpr unsigned kMapCodec = 0;
constexpr unsigned kMapAux = 5;
constexpr std::array<u16, 8> kPortMapAtReset{
    0xF40, kBoardModePort, 0xF48, kCodecPortUnset, 0x188, 0xF4A, kCodecPortUnset, kCodecPortUnset,
};

// Offsets from the codec's base.
enum CodecPort : u32 {
    kConfiguration = 0,
    // Offsets 1 and 2 have no name and end in the default cases: writes are ignored and reads give
    // 0.
    kVersion = 3,
    kIndex,
    kIndexedData,
    kStatus,
    kSampleData,
    kPortCount
};
constexpr u32 kAuxPortCount = 2;

constexpr u8 kVersionNumber = 4;
constexpr u8 kIndexInitialising = 0x80;

// By bits 0-2 and bits 3-5 of the configuration.
constexpr u8 kNone = kCodecUnwired;
constexpr std::array<u8, 8> kDmaChannels{kNone, 0, 1, 3, kNone, kNone, kNone, kNone};
constexpr std::array<u8, 8> kIrqs{kNone, 3, 6, 10, 12, kNone, kNone, kNone};
constexpr u8 kConfigurationAtReset = 0x22;  // interrupt 12, channel 1

CodecState& codec = codec_state;

u32 offset_of(Port port, unsigned entry) {
    // A port below the base wraps to a huge offset, so is_mapped needs only an upper bound: with
    // the base at F40h, port F3Fh gives FFFFFFFFh.
    return u32{port} - codec.port_map[entry];
}

bool is_mapped(Port port, unsigned entry, u32 count) {
    // The unset marker is an ordinary 16-bit value, and without the first test it would serve as a
    // base.
    return codec.port_map[entry] != kCodecPortUnset && offset_of(port, entry) < count;
}

u8 selected_register() {
    // The index can hold more than a register number, and the remainder keeps the access within
    // the array.
    return codec.index % codec.regs.size();
}

void wire_dma() {
    // The old channel is given up first, so a configuration that selects none leaves the codec
    // without DMA.
    dmac_unassign(DmaDeviceKind::Codec);
    if (codec.dma_channel != kCodecUnwired) {
        dmac_assign(DmaDeviceKind::Codec, codec.dma_channel);
    }
}

void configure(u8 value) {
    codec.configuration = value;
    // At reset, 22h has 4 in bits 3-5 and 2 in bits 0-2, which the tables turn into interrupt 12
    // and channel 1.
    codec.irq = kIrqs[value >> 3 & 7];
    codec.dma_channel = kDmaChannels[value & 7];
    wire_dma();
}

void write_relocation_index(Port /*port*/, u8 value) {
    codec.relocation_index = value;
}

u8 read_relocation_index(Port /*port*/) {
    return codec.relocation_index | kRelocationPresent;
}

void write_relocation(Port port, u8 value) {
    const unsigned entry = codec.relocation_index & kRelocationEntry;
    if ((codec.relocation_index & kRelocationCommand) == kRelocationWrite &&
        (entry == kMapCodec || entry == kMapAux)) {
        // Each write replaces one half and counts at once, since the map is consulted on each
        // access. Moving F40h to E80h low byte first passes through F80h.
        u16& base = codec.port_map[entry];
        base =
            port == kPortRelocationLow ? make_word(value, high_byte(base)) : make_word(low_byte(base), value);
    }
}

u8 read_relocation(Port port) {
    // Reading ignores the command bits and works for all eight entries, including those that
    // cannot be moved.
    const u16 base = codec.port_map[codec.relocation_index & kRelocationEntry];
    return port == kPortRelocationLow ? low_byte(base) : high_byte(base);
}

}  // namespace

void wss_reset() {
    codec.present = 1;
    codec.port_map = kPortMapAtReset;
    configure(kConfigurationAtReset);
}

void wss_bind() {
    codec_bind();
    // A state load resets the board after it has restored the DMA controller, and so undoes the guest's
    // choice.
    wire_dma();
    // Only the fixed ports are attached here. The codec's own ports can move, so they are found
    // through wss_is_port and wss_is_aux_port at the time of the access.
    ioport_set_writer(kPortRelocationIndex, write_relocation_index);
    ioport_set_reader(kPortRelocationIndex, read_relocation_index);
    for (const Port port : {kPortRelocationLow, kPortRelocationHigh}) {
        ioport_set_writer(port, write_relocation);
        ioport_set_reader(port, read_relocation);
    }
}

bool wss_is_port(Port port) {
    return is_mapped(port, kMapCodec, kPortCount);
}

bool wss_is_aux_port(Port port) {
    return is_mapped(port, kMapAux, kAuxPortCount);
}

void wss_write_port(Port port, u8 value) {
    // The offset is taken from the current base without asking whether the entry is set, so the
    // port should have passed wss_is_port first.
    switch (offset_of(port, kMapCodec)) {
        case kConfiguration:
            configure(value);
            break;
        case kIndex:
            codec_write_index(value);
            break;
        case kIndexedData:
            codec_write_register(selected_register(), value);
            break;
        case kStatus:
            // The value is not looked at: any write to the status port acknowledges.
            codec_acknowledge();
            break;
        case kSampleData:
            codec_write_sample(value);
            break;
        default:
            break;
    }
}

u8 wss_read_port(Port port) {
    switch (offset_of(port, kMapCodec)) {
        case kConfiguration:
            return codec.configuration;
        case kVersion:
            return kVersionNumber;
        case kIndex:
            // The initialising bit always reads as 0, so a guest that waits for it to clear goes
            // on at once.
            return codec.index & ~kIndexInitialising;
        case kIndexedData:
            return codec_read_register(selected_register());
        case kStatus:
            return codec_read_status();
        default:
            return 0;
    }
}

void wss_write_aux(Port port, u8 value) {
    if (offset_of(port, kMapAux) == 0) {
        codec.aux_latch = value;
    }
}

u8 wss_read_aux(Port port) {
    if (offset_of(port, kMapAux) == 0) {
        return codec.aux_latch;
    }
    // The second auxiliary port takes no writes. It answers 0 only while the latch holds exactly
    // 1, and otherwise reads as an open bus.
    return codec.aux_latch == 1 ? 0 : kOpenBus;
}

}  // namespace mge
