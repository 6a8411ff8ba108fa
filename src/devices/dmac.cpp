// The 8237 at the odd ports 01h-1Fh and its bank registers at 21h-29h. A working channel moves a byte at a
// fixed pace, whatever the processor does meanwhile, and its address carries into the bank.
// Not emulated: software requests, the command register and the bus time of a transfer.

#include "devices/dmac.h"

#include <algorithm>

#include "core/board.h"
#include "core/iobus/iobus.h"
#include "core/memory/memory.h"
#include "core/scheduler/scheduler.h"
#include "sound/generators/codec.h"
#include "storage/fdc.h"

namespace mge {

DmacState dmac;

namespace {

constexpr Port kPortChannels = 0x01;
constexpr Port kPortControl = 0x11;
constexpr Port kPortBanks = 0x21;

constexpr u8 kChannelField = 0x03;  // of the request, single-mask and mode registers and of port 29h
constexpr u8 kSingleMaskSet = 0x04;
constexpr u8 kAllChannels = 0x0F;

constexpr u8 kModeTransferType = 0x0C;
constexpr u8 kTransferVerify = 0x00;
constexpr u8 kTransferToMemory = 0x04;
constexpr u8 kModeAutoInitialise = 0x10;
constexpr u8 kModeDecrement = 0x20;

// A real controller moves a byte whenever the floppy controller has one: every 16 us from a 2HD disk, every
// 32 us from a 2DD one, 80 to 320 clocks of a processor at 5 to 10 MHz. Here a byte moves every 8 processor
// clocks whatever the disk, about the time of a typical instruction, so that loaders take much less time than
// on the real machine; and whatever the processor does meanwhile, so that one that halts or polls the
// retrace waits no longer than one that polls the controller.
constexpr s32 kClocksPerByte = 8;

constexpr u32 kAddressRegister = 0xFFFF;
constexpr unsigned kBankShift = 16;
constexpr u8 kBankMask = 0x0F;

struct DmaDevice {
    DmaToDevice to_device = dma_null_to_device;
    DmaFromDevice from_device = dma_null_from_device;
    DmaEventHandler event = dma_null_event;
};

constexpr DmaDevice kNoDevice;
constexpr DmaDevice kFloppyController{fdc_write_data, fdc_read_data, fdc_dma_ext};
constexpr DmaDevice kCodec{.event = codec_on_dma};  // fetches its bytes with dmac_read_block

// By DmaDeviceKind.
constexpr std::array kDevices{kNoDevice, kFloppyController, kFloppyController, kNoDevice, kNoDevice, kCodec};

u8 channel_bit(unsigned channel) {
    return static_cast<u8>(1U << channel);
}

std::span<DmaAssignment> assignments() {
    return std::span(dmac.assignments).first(dmac.assign_count);
}

void install_callbacks(unsigned number) {
    std::size_t kind = 0;
    for (const DmaAssignment& assignment : assignments()) {
        if (assignment.channel == number) {
            kind = static_cast<std::size_t>(assignment.kind);
        }
    }
    const DmaDevice& device = kind < kDevices.size() ? kDevices[kind] : kNoDevice;
    DmaChannel& channel = dmac.channels[number];
    channel.to_device = device.to_device;
    channel.from_device = device.from_device;
    channel.event = device.event;
}

void arbitrate_channel(unsigned number) {
    const DmaChannel& channel = dmac.channels[number];
    const u8 bit = channel_bit(number);
    const bool wanted = !(dmac.mask & bit) && channel.ready != 0;
    const bool active = (dmac.active & bit) != 0;
    if (wanted == active) {
        return;
    }
    if (active) {
        dmac.active &= ~bit;
        dmac.working &= ~bit;
        channel.event(DmaEvent::Stop);
        return;
    }
    dmac.active |= bit;
    if (channel.event(DmaEvent::Start)) {
        dmac.tc_bits &= ~bit;
        dmac.working |= bit;
    }
}

void advance_address(DmaChannel& channel) {
    if (channel.mode & kModeDecrement) {
        --channel.address;
    } else {
        ++channel.address;
    }
}

bool auto_initialises(const DmaChannel& channel) {
    return (channel.mode & kModeAutoInitialise) != 0;
}

// A count register of N moves N + 1 bytes: a whole pass, from the count that the guest wrote.
u32 pass_bytes(const DmaChannel& channel) {
    return u32{channel.base_count} + 1;
}

// The address at which a pass of `moved` bytes, now over, started: its bits 16-23 are the bank as written.
u32 pass_start(const DmaChannel& channel, u32 moved) {
    return (channel.mode & kModeDecrement) ? channel.address + moved : channel.address - moved;
}

// At the terminal count an auto-initialised channel takes its address and count again from the base registers
// and goes on. The bank is the one that the pass started in: the carry that the pass made into the bank is
// taken back.
void reload_from_base(DmaChannel& channel, u32 moved) {
    channel.address = (pass_start(channel, moved) & ~kAddressRegister) | channel.base_address;
    channel.count = channel.base_count;
}

// The bank register is a latch that no transfer changes. A transfer here runs on into the next bank, but once
// it is over the bank reads as the guest wrote it again, as the address register has wrapped within it, so
// that the next transfer, for which the guest may write the address alone, stays in that bank.
void keep_written_bank(DmaChannel& channel, u32 moved) {
    channel.address = (pass_start(channel, moved) & ~kAddressRegister) | (channel.address & kAddressRegister);
}

void step_channel(unsigned number) {
    DmaChannel& channel = dmac.channels[number];
    // Told beforehand, the device can end its command when the last byte arrives.
    const bool last = channel.count == 0;
    if (last) {
        dmac.tc_bits |= channel_bit(number);
        // Without auto-initialisation the chip masks the channel here, until the guest unmasks it.
        if (!auto_initialises(channel)) {
            dmac.working &= ~channel_bit(number);
            dmac.mask |= channel_bit(number);
        }
        channel.event(DmaEvent::TerminalCount);
    }
    --channel.count;
    switch (channel.mode & kModeTransferType) {
        case kTransferVerify:
            channel.from_device();
            break;
        case kTransferToMemory:
            mem_write8(channel.address, channel.from_device());
            break;
        default:
            channel.to_device(mem_read8(channel.address));
            break;
    }
    advance_address(channel);
    if (last && auto_initialises(channel)) {
        reload_from_base(channel, pass_bytes(channel));
    } else if (last) {
        keep_written_bank(channel, pass_bytes(channel));
    }
}

void step_working_channels() {
    for (unsigned number = 0; number < kDmaChannelCount; ++number) {
        if (dmac.working & channel_bit(number)) {
            step_channel(number);
        }
    }
}

// --- Ports

unsigned channel_at(Port port) {
    return port >> 2 & kChannelField;
}

// The position of the byte that this access to a 16-bit register reaches.
unsigned take_byte_shift() {
    const bool high = dmac.flip_flop != 0;
    dmac.flip_flop = high ? 0 : 1;
    return high ? 8 : 0;
}

u32 with_byte(u32 word, unsigned shift, u8 value) {
    return (word & ~(0xFFU << shift)) | u32{value} << shift;
}

void write_address(Port port, u8 value) {
    DmaChannel& channel = dmac.channels[channel_at(port)];
    const unsigned shift = take_byte_shift();
    channel.address = with_byte(channel.address, shift, value);
    channel.base_address = with_byte(channel.base_address, shift, value);
}

void write_count(Port port, u8 value) {
    DmaChannel& channel = dmac.channels[channel_at(port)];
    const unsigned shift = take_byte_shift();
    channel.count = with_byte(channel.count, shift, value);
    channel.base_count = with_byte(channel.base_count, shift, value);
    dmac.tc_bits &= ~channel_bit(channel_at(port));
}

u8 read_address(Port port) {
    return low_byte(dmac.channels[channel_at(port)].address >> take_byte_shift());
}

u8 read_count(Port port) {
    return low_byte(dmac.channels[channel_at(port)].count >> take_byte_shift());
}

u8 read_status(Port) {
    return dmac.tc_bits;
}

// The registers whose byte names the channel that it is for.
template <u8 DmaChannel::*kRegister>
void write_channel_register(Port, u8 value) {
    dmac.channels[value & kChannelField].*kRegister = value;
}

void write_single_mask(Port, u8 value) {
    const u8 bit = channel_bit(value & kChannelField);
    dmac.mask = (value & kSingleMaskSet) ? dmac.mask | bit : dmac.mask & ~bit;
    dmac_arbitrate();
}

void write_all_masks(Port, u8 value) {
    dmac.mask = value;
    dmac_arbitrate();
}

void clear_all_masks(Port, u8) {
    dmac.mask = 0;
    dmac_arbitrate();
}

void clear_flip_flop(Port, u8) {
    dmac.flip_flop = 0;
}

// As the chip's reset does, this also clears the flip-flop and the status, and stops a transfer at once.
void master_clear(Port, u8) {
    dmac.mask = kAllChannels;
    dmac.flip_flop = 0;
    dmac.tc_bits = 0;
    dmac_arbitrate();
}

// Ports 21h, 23h, 25h and 27h belong to channels 1, 2, 3 and 0.
void write_bank(Port port, u8 value) {
    DmaChannel& channel = dmac.channels[((port >> 1) + 1) & kChannelField];
    channel.address = (channel.address & kAddressRegister) | (value & kBankMask) << kBankShift;
}

constexpr std::array<IoWriteHandler, 8> kControlWriters{
    nullptr,                                       // 11h
    write_channel_register<&DmaChannel::request>,  // 13h
    write_single_mask,                             // 15h
    write_channel_register<&DmaChannel::mode>,     // 17h
    clear_flip_flop,                               // 19h
    master_clear,                                  // 1Bh
    clear_all_masks,                               // 1Dh
    write_all_masks,                               // 1Fh
};
constexpr std::array<IoReadHandler, 8> kControlReaders{read_status};
constexpr std::array<IoWriteHandler, 8> kBankWriters{write_bank, write_bank, write_bank, write_bank,
                                                     write_channel_register<&DmaChannel::port29>};

}  // namespace

void dma_null_to_device(u8) {}

u8 dma_null_from_device() {
    return kOpenBus;
}

bool dma_null_event(DmaEvent) {
    return false;
}

bool is_loadable(const DmacState& state) {
    const auto names_a_channel = [](const DmaAssignment& pair) { return pair.channel < kDmaChannelCount; };
    return state.working <= kAllChannels && state.assign_count <= state.assignments.size() &&
           std::ranges::all_of(std::span(state.assignments).first(state.assign_count), names_a_channel);
}

void dmac_assign(DmaDeviceKind kind, unsigned channel) {
    dmac_unassign(kind);
    if (channel >= kDmaChannelCount) {
        return;
    }
    if (dmac.assign_count < dmac.assignments.size()) {
        dmac.assignments[dmac.assign_count++] = {kind, static_cast<u8>(channel)};
    }
    install_callbacks(channel);
}

void dmac_unassign(DmaDeviceKind kind) {
    const std::span pairs = assignments();
    const auto pair = std::ranges::find(pairs, kind, &DmaAssignment::kind);
    if (pair == pairs.end()) {
        return;
    }
    const unsigned channel = pair->channel;
    std::copy(pair + 1, pairs.end(), pair);
    --dmac.assign_count;
    install_callbacks(channel);
}

void dmac_arbitrate() {
    for (unsigned number = 0; number < kDmaChannelCount; ++number) {
        arbitrate_channel(number);
    }
    dmac_keep_pace();
}

// The first byte of a transfer comes one period after its start.
void dmac_keep_pace() {
    if (dmac.working == 0) {
        sched_cancel(EventId::Dma);
    } else if (!sched_is_armed(EventId::Dma)) {
        sched_arm(EventId::Dma, kClocksPerByte, dmac_on_transfer_event, From::Now);
    }
}

// Armed again from its own deadline, so that the pace holds however far an instruction overran it, and
// before the step, whose device may start its next sector and so arbitrate.
void dmac_on_transfer_event(EventItem& item) {
    if (!item.fired()) {
        return;
    }
    sched_arm(EventId::Dma, kClocksPerByte, dmac_on_transfer_event, From::LastDeadline);
    step_working_channels();
    dmac_keep_pace();
}

// As a byte at a time, a count register of N gives N + 1 bytes, and the terminal count sets the channel's
// status bit. An auto-initialised channel goes on into its next pass, so that a looping buffer plays
// without a gap; any other is masked there, and leaves its device at once, which has no step of its own
// in which to notice it.
std::size_t dmac_read_block(DmaChannel& channel, std::span<u8> buffer) {
    const u8 bit = channel_bit(static_cast<unsigned>(&channel - dmac.channels.data()));
    std::size_t moved = 0;
    while (moved < buffer.size() && (dmac.mask & bit) == 0) {
        const u32 to_terminal_count = u32{channel.count} + 1;
        const std::size_t length = std::min<std::size_t>(to_terminal_count, buffer.size() - moved);
        for (u8& byte : buffer.subspan(moved, length)) {
            byte = mem_read8(channel.address);
            advance_address(channel);
        }
        moved += length;
        channel.count = static_cast<u16>(channel.count - length);
        if (length < to_terminal_count) {
            break;
        }
        dmac.tc_bits |= bit;
        channel.event(DmaEvent::TerminalCount);
        if (auto_initialises(channel)) {
            reload_from_base(channel, pass_bytes(channel));
        } else {
            dmac.mask |= bit;
            dmac_arbitrate();
        }
    }
    return moved;
}

void dmac_power_on() {
    dmac = {.mask = kAllChannels};
}

void dmac_attach_ports() {
    ioport_attach_writers_10bit(kPortChannels, kPortRowMask, std::array{write_address, write_count});
    ioport_attach_readers_10bit(kPortChannels, kPortRowMask, std::array{read_address, read_count});
    ioport_attach_writers_10bit(kPortControl, kPortRowMask, kControlWriters);
    ioport_attach_readers_10bit(kPortControl, kPortRowMask, kControlReaders);
    ioport_attach_writers_10bit(kPortBanks, kPortRowMask, kBankWriters);
}

}  // namespace mge
