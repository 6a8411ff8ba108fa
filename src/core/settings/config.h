// What the user has chosen. Values stand as the configuration file gave them: whoever uses one tests
// its range. The key of each field is named behind it.

#pragma once

#include <array>
#include <string_view>

#include "base/strings.h"
#include "base/types.h"

namespace mge {

// What the cursor and ten-key keys of the host play.
enum class InputMode : u8 { Keyboard, JoyKey1, JoyKey2, MouseKey };

constexpr u32 kBaseClock2MHz = 1996800;    // the 8 MHz family
constexpr u32 kBaseClock2_5MHz = 2457600;  // the 5 and 10 MHz family

// MachineConfig::lcd_mode.
constexpr u8 kLcdGreys = 0x01;
constexpr u8 kLcdReversed = 0x02;

struct MachineConfig {
    FixedText<8> model{{"VX"}};                                                         // pc_model
    u32 base_clock = kBaseClock2_5MHz;                                                  // clk_base
    u32 multiple = 2;                                                                   // clk_mult
    std::array<u8, 3> dip{0x3E, 0x73, 0x7B};                                            // DIPswtch
    std::array<u8, 8> memory_switches{0x48, 0x05, 0x04, 0x00, 0x01, 0x00, 0x00, 0x6E};  // MEMswtch
    u8 ext_mb = 1;                                                                      // ExMemory
    bool run_test_firmware = true;                                                      // ITF_WORK
    std::array<Path, 2> hard_disks{};                                                   // HDD1FILE, HDD2FILE
    Path font_file;                                                                     // fontfile
    Path support_dir;                                                                   // biospath

    u16 sample_rate = 22050;                                                // SampleHz
    u16 latency_ms = 500;                                                   // Latencys
    u8 sound_board = 4;                                                     // SNDboard
    u8 beep_volume = 3;                                                     // BEEP_vol
    bool swap_speakers = false;                                             // xspeaker, only kept
    std::array<u8, 6> board14_volumes{0x0C, 0x0C, 0x08, 0x06, 0x03, 0x0C};  // SND14vol
    u8 board26_jumpers = 0xD1;                                              // opt26BRD
    u8 board86_jumpers = 0x7F;                                              // opt86BRD
    u8 speak_jumpers = 0xD1;                                                // optSPBRD
    u8 speak_vr_channels = 0;                                               // optSPBVR, only kept
    u8 speak_vr_level = 0;                                                  // optSPBVL, only kept
    bool speak_reversed = true;                                             // optSPB_X, only kept
    u8 mpu_jumpers = 0x82;                                                  // optMPU98
    u8 fm_volume = 64;                                                      // volume_F
    u8 psg_volume = 64;                                                     // volume_S
    u8 adpcm_volume = 64;                                                   // volume_A
    u8 pcm_volume = 64;                                                     // volume_P
    u8 rhythm_volume = 64;                                                  // volume_R
    bool seek_sound = true;                                                 // Seek_Snd
    u8 seek_volume = 80;                                                    // Seek_Vol

    bool joystick_rapid = false;        // btnRAPID
    bool joystick_button_mode = false;  // btn_MODE
    bool mouse_rapid = false;           // MS_RAPID

    std::array<u8, 6> vram_waits{1, 1, 6, 1, 8, 1};  // VRAMwait: text, graphics, GRCG; display, retrace
    bool display_sync = true;                        // DispSync
    bool real_palette = false;                       // Real_Pal
    u8 real_palette_timing = 32;                     // RPal_tim
    bool upd72020 = false;                           // uPD72020
    u8 charger_level = 2;                            // GRCG_EGC
    bool color16 = true;                             // color16b
    bool skip_line = false;                          // skipline
    u16 skip_line_light = 64;                        // skplight
    u8 lcd_mode = 0;                                 // LCD_MODE
    u32 lcd_background = 0x000000;                   // BG_COLOR
    u32 lcd_foreground = 0xFFFFFF;                   // FG_COLOR

    bool pc9861_enabled = false;                                           // pc9861_e
    std::array<u8, 3> pc9861_switches{0x17, 0x04, 0x1F};                   // pc9861_s, only kept
    std::array<u8, 6> pc9861_jumpers{0x0C, 0x0C, 0x02, 0x10, 0x3F, 0x3F};  // pc9861_j, only kept
    bool calendar = false;                                                 // calendar
    bool use_144_floppy = false;                                           // USE144FD

    // These have no key and start afresh at every run.
    InputMode input_mode = InputMode::Keyboard;
    u8 mechanical_keys = 0;
    u8 floppy_drive_mask = 0x03;
    bool mpu_flag = false;  // only copied into MachineSettings::device_flags
};

struct HostConfig {
    bool no_wait = false;        // s_NOWAIT
    u8 skip_frames = 0;          // SkpFrame: frames for each drawn one; 0 is automatic
    u8 f12_binding = 0;          // F12_bind
    bool resume = false;         // e_resume
    u8 dpad_binding = 0;         // pbindcur
    u8 button_binding = 0;       // pbindbtn
    bool printer_sound = false;  // jast_snd
};

// Either bit has the configuration file rewritten at exit. A machine reset clears any other.
using ConfigChangeFlags = u32;
constexpr ConfigChangeFlags kMachineConfigChanged = 0x01;
constexpr ConfigChangeFlags kHostConfigChanged = 0x02;

extern MachineConfig machine_config;
extern HostConfig host_config;
extern ConfigChangeFlags config_changes;

// Where a ROM image, a rhythm sample or "key.txt" is looked for; empty when the path does not fit.
Path machine_support_path(std::string_view name);

}  // namespace mge
