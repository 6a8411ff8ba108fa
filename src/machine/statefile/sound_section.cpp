// The sound board: its type, then a block for each unit that it has. Of the FM and PSG generators only the
// registers are saved; binding the board plays them in again.

#include "machine/statefile/sections.h"
#include "sound/boards/board14.h"
#include "sound/boards/opn_timers.h"
#include "sound/boards/sound_board.h"
#include "sound/generators/adpcm.h"
#include "sound/generators/codec.h"
#include "sound/generators/fm.h"
#include "sound/generators/pcm86.h"
#include "sound/generators/psg.h"

namespace mge {

namespace {

struct BoardUnits {
    bool music_generator = false;
    bool fm = false;
    unsigned psg_count = 0;
    bool adpcm = false;
    bool pcm86 = false;
    bool codec = false;
};

BoardUnits units_of(SoundBoardType type) {
    switch (type) {
        case SoundBoardType::Board14:
            return {.music_generator = true};
        case SoundBoardType::Board26:
            return {.fm = true, .psg_count = 1};
        case SoundBoardType::Board86:
            return {.fm = true, .psg_count = 1, .pcm86 = true};
        case SoundBoardType::Board26And86:
            return {.fm = true, .psg_count = 2, .pcm86 = true};
        case SoundBoardType::Board118:
            return {.fm = true, .psg_count = 1, .codec = true};
        case SoundBoardType::Board86Adpcm:
            return {.fm = true, .psg_count = 1, .adpcm = true, .pcm86 = true};
        case SoundBoardType::Speak:
        case SoundBoardType::Spark:
            return {.fm = true, .psg_count = 1, .adpcm = true};
        case SoundBoardType::Amd98:
            return {.psg_count = 3};
        case SoundBoardType::None:
            break;
    }
    return {};
}

// Has `transfer` read or write the blocks of the installed board in file order, until one fails.
bool transfer_blocks(FmSavedKeys& keys, auto transfer) {
    const BoardUnits units = units_of(board_type);
    bool done = true;
    const auto block = [&](bool present, auto& record) { done = done && (!present || transfer(record)); };
    block(units.music_generator, music_gen_regs);
    block(units.fm, opn_timers);
    block(units.fm, fm_registers);
    block(units.fm, keys);
    for (unsigned chip = 0; chip < psg_chips.size(); ++chip) {
        block(chip < units.psg_count, psg_chips[chip].regs);
    }
    block(units.adpcm, adpcm_state);
    block(units.pcm86, pcm86_state);
    block(units.codec, codec_state);
    return done;
}

// Rebuilds what follows from the blocks, or from this run's output rate and volumes.
void adopt_blocks(const FmSavedKeys& keys) {
    const BoardUnits units = units_of(board_type);
    if (units.music_generator) {
        b14_replay_registers();
    }
    fm_restore_keys(keys);
    adp_update_step(adpcm_state);
    p86_update_volume();
    if (units.pcm86 || units.codec) {
        const u8 mode = units.pcm86 ? pcm86_state.mode : codec_state.mode;
        board_call_mode_hook((mode & kBoardModeExtension) != 0);
    }
}

}  // namespace

bool snap_write_sound_board(SnapFile& file) {
    FmSavedKeys keys = fm_save_keys();
    return snap_write_record(file, board_type) &&
           transfer_blocks(keys, [&file](const auto& record) { return snap_write_record(file, record); });
}

SnapResult snap_read_sound_board(SnapFile& file) {
    u32 type = 0;
    if (!snap_read_record(file, type)) {
        return kSnapFailed;
    }
    // As a rule the load has just reset this very board. To do so again would put its ROM over the memory
    // that has been restored since, which the guest may be using as RAM.
    if (SoundBoardType{type} != board_type) {
        board_reset(type);
    }
    FmSavedKeys keys{};
    const bool loaded =
        transfer_blocks(keys, [&file](auto& record) { return snap_read_record(file, record); });
    adopt_blocks(keys);
    return snap_result(loaded);
}

}  // namespace mge
