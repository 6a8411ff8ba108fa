// The machine's one sound board: which it is, its reset and bind, and what all boards with an OPN chip share.

#pragma once

#include <array>

#include "base/types.h"

namespace mge {

struct PsgState;
struct RhythmSet;

enum class SoundBoardType : u32 {
    None = 0x00,
    Board14 = 0x01,
    Board26 = 0x02,
    Board86 = 0x04,
    Board26And86 = 0x06,
    Board118 = 0x08,
    Board86Adpcm = 0x14,
    Speak = 0x20,
    Spark = 0x40,
    Amd98 = 0x80,
};

extern SoundBoardType board_type;

// What the guest last wrote to one bank of a chip's registers.
using FmRegisterImage = std::array<u8, 256>;

constexpr u8 kOpnRegChipId = 0xFF;
constexpr u8 kOpnaChipId = 1;
// The bits of the extended status that FmRegisterFile::status_mask hides.
constexpr u8 kOpnaAdpcmFlags = 0x1C;
constexpr u16 kAlternatePortOffset = 0x100;

// The 86 and the 118 tell which they are at this port, and have their OPNA extension turned on through it.
constexpr u16 kBoardModePort = 0xA460;
constexpr u8 kBoardModeExtension = 0x01;

struct FmRegisterFile {
    u32 addr_latch;   // the selected register; 100h is added for bank 1
    u32 addr_latch2;  // the same for a board's second chip
    u8 data_latch;    // the last byte written to any of the chip's ports
    u8 data_latch2;
    u16 port_offset;  // 0 or kAlternatePortOffset, by the board's jumpers
    u8 status_mask;
    u8 fm_channels;  // stored only
    u8 extension;    // 1 while the chip is an OPNA rather than an OPN
    u8 reserved;
    std::array<FmRegisterImage, 4> images;  // banks 0 and 1 of the first chip, then of the second
};
static_assert(sizeof(FmRegisterFile) == 1040, "saved as it stands in the state file");

extern FmRegisterFile fm_registers;

bool is_loadable(const FmRegisterFile& file);

// Resets the chips of every board, then installs the one of this type; an unknown type installs none.
void board_reset(u32 type);
// Rebuilds the generators from the saved records, registers the sources and attaches the ports.
void board_bind();

// How a board turns its OPNA extension on and off, if it can.
using BoardModeHook = void (*)(bool on);
void board_set_mode_hook(BoardModeHook hook);
void board_call_mode_hook(bool on);

void board_replay_fm(unsigned channel_base, const FmRegisterImage& image);
void board_replay_rhythm(RhythmSet& set, const FmRegisterImage& image);

// The joystick as the PSG's port A shows it.
u8 board_read_pad(const PsgState& psg);

}  // namespace mge
