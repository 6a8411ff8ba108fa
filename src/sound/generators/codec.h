// The CS4231 codec of the PC-9801-118, fed by DMA or by programmed output. It plays 8-bit unsigned and 16-bit
// signed samples of either byte order. It counts the frames that it plays in blocks of I14:I15 + 1 and
// interrupts at the end of each.
// Not emulated: the companded and ADPCM formats, which are silent, capture, the timer, and the volume
// registers but for their mute bits.

#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "devices/dmac.h"
#include "sound/stream/sound_stream.h"

namespace mge {

struct EventItem;

constexpr u8 kCodecUnwired = 0xFF;  // no interrupt, or no DMA channel
constexpr u16 kCodecPortUnset = 0xFFFF;
constexpr u32 kCodecRingSize = 512;

// Holds the board's port registers (boards/wss_ports.h) too, since they are saved in the same block.
struct CodecState {
    u32 ring_size;
    u32 count;     // bytes in the ring
    u32 read_pos;  // only its low 9 bits address the ring
    u32 phase;     // between input frames, in 1/4096
    u32 step;      // input frames per output frame, in 1/4096
    u8 present;    // stored only
    u8 relocation_index;
    u8 irq;
    u8 dma_channel;
    std::array<u16, 8> port_map;
    u8 configuration;
    u8 index;
    u8 status;
    u8 block_ended;  // the mixer has played the last frame of a block, and the status does not show it yet
    u8 mode;         // port A460h: bit 0 turns the OPNA's extension on
    u8 aux_latch;
    std::array<u8, 32> regs;
    std::array<u8, kCodecRingSize> ring;
    u16 frames_left;  // in the current block; 0: a block starts with the next frame
};
static_assert(sizeof(CodecState) == 592, "saved as it stands in the state file");
static_assert(offsetof(CodecState, block_ended) == 43 && offsetof(CodecState, frames_left) == 590,
              "where files saved before the count was kept hold zeros");

extern CodecState codec_state;

bool is_loadable(const CodecState& state);

void codec_set_rate(u32 rate);
void codec_reset();
// Fits the record, which may have been loaded, to the output rate, and registers the source.
void codec_bind();

// The index register, whose MCE bit, cleared, starts the calibration that I9 asks for.
void codec_write_index(u8 value);
void codec_write_register(u8 index, u8 value);
// What the guest reads: the stored value, but for the chip's own read-only bits.
u8 codec_read_register(u8 index);
// A byte of programmed output.
void codec_write_sample(u8 value);
// The status port.
u8 codec_read_status();
void codec_acknowledge();
// Whether the codec holds the request line `irq` up. The 118 wires its OPNA's timers to the same line.
bool codec_requests(unsigned irq);

bool codec_on_dma(DmaEvent event);
void codec_on_dma_event(EventItem& item);

void codec_mix(CodecState& state, std::span<MixFrame> frames);

}  // namespace mge
