// Routes the guest's register accesses to the sections of the chip, and keeps the register images.

#include "sound/boards/opn_ports.h"

#include "sound/boards/opn_timers.h"
#include "sound/boards/sound_board.h"
#include "sound/generators/adpcm.h"
#include "sound/generators/fm.h"
#include "sound/generators/psg.h"
#include "sound/generators/rhythm.h"

namespace mge {

namespace {

// Where the sections begin in bank 0. Bank 1 has the ADPCM unit below its FM channels.
constexpr u8 kRegRhythm = 0x10;
constexpr u8 kRegCommon = 0x20;
constexpr u8 kRegKey = 0x28;
constexpr u32 kBank1 = 0x100;

constexpr u8 kRegPcmData = 0x0F;  // of bank 1

// Bits of the key register.
constexpr u8 kKeyChannel = 0x03;
constexpr u8 kKeyBank = 0x0C;

// Both port pairs of a chip share this latch. A selection made at the extended pair is held as
// 100h plus the register, so each data port can tell from the value alone whether it is meant for
// its own bank.
u32& address_latch(const OpnWiring& chip) {
    return chip.second_chip ? fm_registers.addr_latch2 : fm_registers.addr_latch;
}

u8& data_latch(const OpnWiring& chip) {
    return chip.second_chip ? fm_registers.data_latch2 : fm_registers.data_latch;
}

// Callers index the result without a bounds check, so the register must already be below 100h,
// with the bank offset taken off.
FmRegisterImage& image(const OpnWiring& chip, unsigned bank) {
    return fm_registers.images[(chip.second_chip ? 2 : 0) + bank];
}

bool is_extended(const OpnWiring& chip) {
    return chip.kind == OpnKind::Opna || (chip.kind == OpnKind::SwitchedOpna && fm_registers.extension != 0);
}

void write_key(const OpnWiring& chip, u8 value) {
    // Bits 0-1 give the channel within a bank and 3 names none. F5h, for example, is channel 1 of
    // bank 1, the fifth channel of the chip. A plain OPN has one bank, so a value with bit 2 set
    // must not reach channels beyond its own.
    const unsigned channel = value & kKeyChannel;
    const unsigned bank = (value & kKeyBank) >> 2;
    const unsigned banks = chip.kind == OpnKind::Opn ? 1 : 2;
    if (channel < kFmBankChannels && bank < banks) {
        fm_set_key(chip.channel_base + bank * kFmBankChannels + channel, value);
    }
}

void write_fm_section(const OpnWiring& chip, u8 reg, u8 value) {
    // The image takes the byte before any section is chosen, so it also holds registers that
    // nothing below acts on, and the rhythm registers that opn_write_data lets through to here.
    image(chip, 0)[reg] = value;
    if (reg >= kFmFirstRegister) {
        fm_write_register(chip.channel_base, reg, value);
    } else if (reg == kRegKey) {
        write_key(chip, value);
    } else if (reg == kOpnRegTimerControl) {
        fm_set_ch3_mode(chip.channel_base + kFmThirdChannel, value);
    } else if (reg == kFmRegLfo && chip.kind != OpnKind::Opn) {
        fm_set_lfo(chip.channel_base, value);
    }
}

}  // namespace

void opn_write_addr(const OpnWiring& chip, u8 value) {
    address_latch(chip) = value;
    data_latch(chip) = value;
}

void opn_write_data(const OpnWiring& chip, u8 value) {
    // The latch changes even when the write itself is dropped below, because opn_read_data returns
    // it for registers that cannot be read back.
    data_latch(chip) = value;
    const u32 reg = address_latch(chip);
    // After a selection at the extended pair this port has no register to write until a bank 0
    // address is latched. Port A is the joystick's input, so writes to it are dropped too.
    if (reg >= kBank1 || reg == kPsgPortA) {
        return;
    }
    if (reg < kRegRhythm) {
        psg_write_register(psg_chips[chip.psg], reg, value);
        return;
    }
    // Register 27h acts twice: here on the timers, and in write_fm_section on the mode of the
    // third channel.
    if (reg >= kRegCommon) {
        fmtmr_write_register(reg, value);
    } else if (is_extended(chip) || chip.rhythm_when_off) {
        rhy_write_register(rhythm_set, reg, value);
    }
    write_fm_section(chip, reg, value);
}

void opn_write_data_fm_only(const OpnWiring& chip, u8 value) {
    data_latch(chip) = value;
    // PSG, rhythm and timer registers reach only the image here, so a second chip wired this way
    // cannot disturb the timers, of which there is one set.
    if (address_latch(chip) < kBank1) {
        write_fm_section(chip, address_latch(chip), value);
    }
}

void opn_write_addr_ext(const OpnWiring& chip, u8 value) {
    // With the extension off the earlier selection stays as it was, so a bank 0 register remains
    // selected.
    if (is_extended(chip)) {
        address_latch(chip) = kBank1 + value;
        data_latch(chip) = value;
    }
}

void opn_write_data_ext(const OpnWiring& chip, u8 value) {
    if (!is_extended(chip)) {
        return;
    }
    if (chip.latches_ext_data) {
        data_latch(chip) = value;
    }
    // The subtraction is unsigned: a bank 0 selection such as 28h wraps to FFFFFF28h, and the one
    // comparison below rejects it.
    const u32 reg = address_latch(chip) - kBank1;
    if (reg >= kBank1) {
        return;
    }
    image(chip, 1)[reg] = value;
    if (reg >= kFmFirstRegister) {
        fm_write_register(chip.channel_base + kFmBankChannels, reg, value);
        return;
    }
    if (chip.adpcm && reg < kAdpcmRegisterCount) {
        adp_write_register(adpcm_state, reg, value);
    }
    // The flag control of a second chip has no timers behind it: those flags are the first chip's.
    if (chip.second_chip || reg != kAdpcmRegFlagControl) {
        return;
    }
    if ((value & kAdpcmClearFlags) != 0) {
        fmtmr_reset_flags();
    } else if (!chip.adpcm) {
        // A set bit hides its flag, so 08h gives a mask of F7h. The clear bit takes precedence: a
        // byte that has it leaves the mask unchanged.
        fm_registers.status_mask = ~(value & kOpnaAdpcmFlags);
    }
}

u8 opn_read_status(const OpnWiring& /*chip*/) {
    return opn_timers.status;
}

u8 opn_read_data(const OpnWiring& chip) {
    const u32 reg = address_latch(chip);
    if (reg == kPsgPortA) {
        return chip.joystick ? board_read_pad(psg_chips[chip.psg]) : kOpenBus;
    }
    if (reg < kRegRhythm) {
        return psg_read_register(psg_chips[chip.psg], reg);
    }
    // The chip number shows even while a switched OPNA has its extension off. A bank 1 selection
    // is 100h or more and so falls through to the data latch.
    return reg == kOpnRegChipId && chip.kind != OpnKind::Opn ? kOpnaChipId : data_latch(chip);
}

u8 opn_read_status_ext(const OpnWiring& chip) {
    if (!is_extended(chip)) {
        return kOpenBus;
    }
    const u8 timers = opn_timers.status & kOpnTimerFlags;
    if (chip.adpcm) {
        return timers | adp_read_status(adpcm_state);
    }
    return timers | (chip.ready_flag ? fm_registers.status_mask & kAdpcmStatusReady : 0);
}

u8 opn_read_data_ext(const OpnWiring& chip) {
    if (!is_extended(chip)) {
        return kOpenBus;
    }
    const u32 reg = address_latch(chip) - kBank1;
    if (reg == kAdpcmRegData && chip.adpcm) {
        return adp_read_data(adpcm_state);
    }
    // These two registers give back the last byte written to them. A bank 0 selection has wrapped
    // to a large number, matches neither, and never indexes the image.
    return reg == kAdpcmRegData || reg == kRegPcmData ? image(chip, 1)[reg] : data_latch(chip);
}

}  // namespace mge
