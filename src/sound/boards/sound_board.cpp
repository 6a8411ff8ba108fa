// Choosing, resetting and binding the sound board; the replay of register images; the joystick.

#include "sound/boards/sound_board.h"

#include <algorithm>

#include "core/cpu/cpu.h"
#include "core/host.h"
#include "core/iobus/iobus.h"
#include "core/settings/config.h"
#include "devices/key_state.h"
#include "sound/boards/amd98.h"
#include "sound/boards/board14.h"
#include "sound/boards/opn_boards.h"
#include "sound/boards/opn_timers.h"
#include "sound/generators/adpcm.h"
#include "sound/generators/beeper.h"
#include "sound/generators/codec.h"
#include "sound/generators/fm.h"
#include "sound/generators/pcm86.h"
#include "sound/generators/psg.h"
#include "sound/generators/rhythm.h"
#include "sound/generators/tone_generator.h"

namespace mge {

SoundBoardType board_type;
FmRegisterFile fm_registers;

namespace {

struct Board {
    SoundBoardType type;
    DeviceHook reset;
    DeviceHook bind;
};

void do_nothing() {}

constexpr std::array<Board, 10> kBoards{{
    {SoundBoardType::None, do_nothing, do_nothing},
    {SoundBoardType::Board14, b14_reset, b14_bind},
    {SoundBoardType::Board26, b26_reset, b26_bind},
    {SoundBoardType::Board86, b86_reset, b86_bind},
    {SoundBoardType::Board26And86, b2686_reset, b2686_bind},
    {SoundBoardType::Board118, b118_reset, b118_bind},
    {SoundBoardType::Board86Adpcm, b86_reset, b86_bind_adpcm},
    {SoundBoardType::Speak, bspb_reset_speak, bspb_bind_speak},
    {SoundBoardType::Spark, bspb_reset_spark, bspb_bind_spark},
    {SoundBoardType::Amd98, do_nothing, amd_bind},
}};

// The joystick's lines are active low. Bits 6 and 7 are the buttons again, as the host may report them.
constexpr u8 kPadButtonA = 0x10;
constexpr u8 kPadButtonB = 0x20;
constexpr u8 kPadButtons = kPadButtonA | kPadButtonB;
constexpr u8 kPadLines = 0x3F;
constexpr u8 kPadAllButtons = 0xF0;
constexpr u8 kPortBSecondPad = 0x40;

BoardModeHook board_mode_hook;
u8 pad_phase;

const Board& find_board(SoundBoardType type) {
    const auto* board = std::ranges::find(kBoards, type, &Board::type);
    return board != kBoards.end() ? *board : kBoards.front();
}

void board_init_regs(FmRegisterImage& image) {
    image.fill(0);
    std::fill(&image[kFmFirstRegister], &image[kFmRegSsgEnvelope], 0xFF);
    std::fill(&image[kFmRegPan], &image[kFmRegistersEnd], kFmPanBoth);
}

void reset_register_file() {
    fm_registers = {};
    std::ranges::for_each(fm_registers.images, board_init_regs);
    fm_registers.images[0][kOpnRegChipId] = kOpnaChipId;
    fm_registers.fm_channels = kFmBankChannels;
    fm_registers.status_mask = 0xFF;  // the flag control is 0 after the chip's reset, masking nothing
}

u8 read_pad_lines(const PsgState& psg) {
    const bool second = (psg_read_register(psg, kPsgPortB) & kPortBSecondPad) != 0;
    const InputMode keys_mode = second ? InputMode::JoyKey2 : InputMode::JoyKey1;
    const u8 keys = machine_config.input_mode == keys_mode ? keys_read_joystick() : 0xFF;
    return second ? keys : keys & ((pad_phase & kPadButtons) | hostin_read_joystick());
}

}  // namespace

bool is_loadable(const FmRegisterFile& file) {
    return file.port_offset == 0 || file.port_offset == kAlternatePortOffset;
}

void board_reset(u32 type) {
    buzz_reset();
    board_mode_hook = nullptr;
    pad_phase = 0;
    reset_register_file();
    music_gen_regs = {};
    amd_latch = {};
    tgen_reset();
    fm_reset();
    std::ranges::for_each(psg_chips, psg_reset);
    rhy_reset(rhythm_set);
    adp_reset(adpcm_state);
    p86_reset();
    codec_reset();

    const Board& board = find_board(SoundBoardType{type});
    board.reset();
    board_type = board.type;
}

void board_bind() {
    // The beeper's log begins at the stream's sync point, and unlike that is saved in the state file. It is
    // taken up once every source is bound again: the registers replayed meanwhile render nothing, from a
    // sync point at the present clock, so that no frame is made without the sources still to come and the
    // beeper keeps its log.
    const u32 last_sync = beep_state.last_clock;
    const u32 fraction = beep_state.last_fraction;
    snd_restart_clock(cpu_now(), 0);
    find_board(board_type).bind();
    buzz_bind();
    snd_restart_clock(last_sync, fraction);
}

void board_set_mode_hook(BoardModeHook hook) {
    board_mode_hook = hook;
}

void board_call_mode_hook(bool on) {
    if (board_mode_hook != nullptr) {
        board_mode_hook(on);
    }
}

void board_replay_fm(unsigned channel_base, const FmRegisterImage& image) {
    for (u8 reg = kFmFirstRegister; reg < kFmRegFnumLow; ++reg) {
        fm_write_register(channel_base, reg, image[reg]);
    }
    // Downwards, so that the high half of each F-number is latched before its low half applies it.
    for (u8 reg = kFmRegistersEnd - 1; reg >= kFmRegFnumLow; --reg) {
        fm_write_register(channel_base, reg, image[reg]);
    }
    for (unsigned channel = channel_base; channel < channel_base + kFmBankChannels; ++channel) {
        fm_set_key(channel, fm_control.key_state[channel]);
    }
}

void board_replay_rhythm(RhythmSet& set, const FmRegisterImage& image) {
    rhy_write_register(set, kRhythmRegTotalLevel, image[kRhythmRegTotalLevel]);
    for (u8 reg = kRhythmRegFirstInstrument; reg < kRhythmRegFirstInstrument + kRhythmVoiceCount; ++reg) {
        rhy_write_register(set, reg, image[reg]);
    }
}

u8 board_read_pad(const PsgState& psg) {
    pad_phase ^= kPadAllButtons;
    u8 lines = read_pad_lines(psg);
    if (machine_config.joystick_rapid) {
        lines |= pad_phase;
    }
    lines &= lines >> 2 | ~kPadButtons;
    if (machine_config.joystick_button_mode) {
        lines = (lines & ~kPadButtons) | (lines & kPadButtonA) << 1 | (lines & kPadButtonB) >> 1;
    }
    return (lines & kPadLines) | opn_timers.irq_select;
}

}  // namespace mge
