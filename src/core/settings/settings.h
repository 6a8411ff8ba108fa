// The machine as the last reset built it from the configuration, and the flags of its frame loop.

#pragma once

#include <array>

#include "base/types.h"
#include "core/settings/config.h"

namespace mge {

constexpr u8 kCpuMode8MHz = 0x20;  // the base clock is kBaseClock2MHz

constexpr u8 kModelVm = 0x01;
constexpr u8 kModelVx = 0x02;
constexpr u8 kModelEpson = 0x80;  // a bit, beside kModelVm

constexpr u8 kDiskInterfaceSasi = 0x04;
constexpr u8 kRomBiosLoaded = 0x01;

constexpr u8 kDip1Lines200 = 0x01;  // in dip[0]
constexpr u8 kDip1NoPlasma = 0x04;
constexpr u8 kDip1SerialClock = 0x30;
constexpr u8 kDip1BasicGraphics = 0x80;
constexpr u8 kDip2Columns40 = 0x04;  // in dip[1]
constexpr u8 kDip2Rows20 = 0x08;
constexpr u8 kDip2HardDisk = 0x20;
constexpr u8 kDip2SlowGdc = 0x80;
constexpr u8 kDip3V30 = 0x80;  // in dip[2]

constexpr u32 kMaxMultiple = 32;
constexpr u8 kMaxExtendedMb = 13;

struct MachineSettings {
    u32 base_clock;  // Hz
    u32 multiple;
    u8 cpu_mode;        // kCpuMode8MHz
    u8 model;           // kModelVm, kModelVx, kModelEpson
    u8 disk_interface;  // kDiskInterfaceSasi
    u8 ext_mb;
    std::array<u8, 3> dip;
    u8 rom_flags;  // kRomBiosLoaded
    u32 sound_board;
    u32 device_flags;  // whether the PC-9861 and the MPU are enabled: only kept
    u32 real_clock;    // of the processor, in Hz

    [[nodiscard]] constexpr bool is_epson() const { return (model & kModelEpson) != 0; }
    [[nodiscard]] constexpr bool is_8mhz_family() const { return (cpu_mode & kCpuMode8MHz) != 0; }
};
static_assert(sizeof(MachineSettings) == 28, "saved as it stands in the state file");

extern MachineSettings machine_settings;

MachineSettings settings_from_config(const MachineConfig& config);
bool is_loadable(const MachineSettings& settings);

extern bool machine_draw_frame;            // the running frame is to be rendered
extern bool machine_reset_pending;         // the guest asked for a reset; served after the frame
extern bool machine_sound_reinit_pending;  // the rate or the buffer changed; served by the next reset

}  // namespace mge
