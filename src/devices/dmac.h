// The 8237 DMA controller with its bank registers. A device is wired to a channel by its kind, raises the
// channel's `ready` line and calls dmac_arbitrate. The channel then moves its bytes at a fixed pace, timed by
// an event of its own.

#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "base/types.h"

namespace mge {

struct EventItem;

enum class DmaDeviceKind : u8 { None = 0, Floppy1M = 1, Floppy640K = 2, Codec = 5 };

enum class DmaEvent : u32 {
    Start = 0,          // the device answers true to be served byte by byte
    TerminalCount = 1,  // comes just before the last byte
    Stop = 2,
};

using DmaToDevice = void (*)(u8 value);
using DmaFromDevice = u8 (*)();
using DmaEventHandler = bool (*)(DmaEvent event);

// The callbacks of a channel that has no device.
void dma_null_to_device(u8 value);
u8 dma_null_from_device();
bool dma_null_event(DmaEvent event);

struct DmaChannel {
    u32 address = 0;  // the address register, with the bank register in bits 16-23
    u16 count = 0;
    u16 base_address = 0;  // the last written, which auto-initialisation loads again at the terminal count
    u16 base_count = 0;
    u8 port29 = 0;  // stored only
    DmaToDevice to_device = dma_null_to_device;
    DmaFromDevice from_device = dma_null_from_device;
    DmaEventHandler event = dma_null_event;
    u8 mode = 0;
    u8 request = 0;  // stored only
    u8 ready = 0;    // the device's request line
};

struct DmaAssignment {
    DmaDeviceKind kind;
    u8 channel;
};

constexpr unsigned kDmaChannelCount = 4;

// Saved field by field, with tags in place of the callbacks. The four sets hold one bit a channel.
struct DmacState {
    std::array<DmaChannel, kDmaChannelCount> channels{};
    u32 flip_flop = 0;  // 0: the next address or count byte is the low one
    u8 active = 0;      // told to start
    u8 working = 0;     // transferring
    u8 mask = 0;
    u8 tc_bits = 0;  // reached the terminal count
    u32 assign_count = 0;
    std::array<DmaAssignment, 8> assignments{};
};

extern DmacState dmac;

bool is_loadable(const DmacState& state);

// Wires a device to a channel, taking it off the one that it had. The latest device of a channel is served.
void dmac_assign(DmaDeviceKind kind, unsigned channel);
void dmac_unassign(DmaDeviceKind kind);

// Starts and stops channels after a change of a mask or of a request line.
void dmac_arbitrate();

// Arms the transfer event while a channel works and none is armed, and cancels it when none works. The state
// file's loader calls it too, for a file whose working channel has no event.
void dmac_keep_pace();
// Moves a byte on every working channel.
void dmac_on_transfer_event(EventItem& item);

// Fills the buffer from memory up to the channel's terminal count, and on through its next passes when it
// auto-initialises. Returns the number of bytes moved.
std::size_t dmac_read_block(DmaChannel& channel, std::span<u8> buffer);

void dmac_power_on();
void dmac_attach_ports();

}  // namespace mge
