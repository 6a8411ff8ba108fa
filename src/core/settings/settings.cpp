/*
 * Holds the global configuration and machine state, and derives a machine's settings from a
 * configuration. settings_from_config bends out-of-range clock and memory values into range, while
 * is_loadable changes nothing and refuses settings that break the same limits. The path lookup
 * reads the configuration directly.
 */
#include "core/settings/settings.h"

#include <algorithm>

#include "base/host_file.h"

namespace mge {

MachineConfig machine_config;
HostConfig host_config;
ConfigChangeFlags config_changes;

MachineSettings machine_settings;
bool machine_draw_frame;
bool machine_reset_pending;
bool machine_sound_reinit_pending;

namespace {

constexpr u32 kDevicePc9861 = 0x01;
constexpr u32 kDeviceMpu = 0x02;

u8 model_named(std::string_view name) {
    if (str_equal_nocase(name, "VM")) {
        return kModelVm;
    }
    // An unknown name gives a VX; EPSON sets two bits, 0x81.
    return str_equal_nocase(name, "EPSON") ? kModelEpson | kModelVm : kModelVx;
}

}  // namespace

MachineSettings settings_from_config(const MachineConfig& config) {
    // The halfway point is 2227200 Hz, so a configured clock snaps to the nearer base.
    const bool slow_base = config.base_clock < (kBaseClock2MHz + kBaseClock2_5MHz) / 2;

    MachineSettings settings{};
    settings.model = model_named(config.model);
    settings.base_clock = slow_base ? kBaseClock2MHz : kBaseClock2_5MHz;
    settings.cpu_mode = slow_base ? kCpuMode8MHz : 0;
    settings.multiple = std::clamp<u32>(config.multiple, 1, kMaxMultiple);
    settings.real_clock = settings.base_clock * settings.multiple;
    settings.disk_interface = (config.dip[1] & kDip2HardDisk) ? kDiskInterfaceSasi : 0;
    // With the V30 switch bit set there is no extended memory, whatever size is configured.
    settings.ext_mb = (config.dip[2] & kDip3V30) ? 0 : std::min(config.ext_mb, kMaxExtendedMb);
    settings.dip = config.dip;
    settings.sound_board = config.sound_board;
    settings.device_flags = (config.pc9861_enabled ? kDevicePc9861 : 0) | (config.mpu_flag ? kDeviceMpu : 0);
    return settings;
}

bool is_loadable(const MachineSettings& settings) {
    // A multiple of 0 would make the ARTIC's tick length zero, by which it divides; sched_arm_ms
    // takes its delays from real_clock, so that must match the product.
    return settings.base_clock == (settings.is_8mhz_family() ? kBaseClock2MHz : kBaseClock2_5MHz) &&
           settings.multiple >= 1 && settings.multiple <= kMaxMultiple &&
           settings.real_clock == settings.base_clock * settings.multiple &&
           settings.ext_mb <= kMaxExtendedMb;
}

Path machine_support_path(std::string_view name) {
    const Path& directory = machine_config.support_dir;
    return directory.empty() ? hf_program_path(name) : path_join(directory, name);
}

}  // namespace mge
