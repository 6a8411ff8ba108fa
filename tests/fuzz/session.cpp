/*
 * Plays one input as a whole session of the emulated machine. The constructor puts back what
 * outlives a session, such as files, clock, screen and configuration; choose_machine then draws a
 * configuration, start powers on, and play alternates generated guest programs with acts of a
 * user. Every frame goes through run_frame, which counts down one budget and moves the simulated
 * clock. The choices are drawn from a single Input in sequence, so adding or moving a draw changes
 * what the rest of a stored input means.
 */
#include "fuzz/session.h"

#include <algorithm>
#include <array>
#include <span>

#include "base/bmp.h"
#include "core/memory/memory.h"
#include "core/scheduler/pacer.h"
#include "core/settings/settings.h"
#include "firmware/unstable_sector.h"
#include "frontend/host/shell.h"
#include "fuzz/samples.h"
#include "machine/machine.h"
#include "platform/memory/audio.h"
#include "storage/disk_binding.h"

namespace mge::fuzz {

namespace {

constexpr u32 kFrameMs = 18;
constexpr int kMostFramesToStart = 6;
constexpr int kMostFramesOfAProgram = 4;
constexpr u32 kMostOperations = 32;

// A font that loads, with every glyph blank: one that did not load would be drawn at every start.
SharedBytes blank_font() {
    // One bit per pixel: 524,288 bytes.
    constexpr std::size_t kPictureBytes = 2048 * 2048 / 8;
    constexpr std::size_t kPaletteSize = 8;
    // The fill sets every picture bit, and so selects the second palette entry, which is white.
    test::Bytes file(kBmpFileHeaderSize + kBmpInfoHeaderSize + kPaletteSize + kPictureBytes, 0xFF);
    const auto info = std::span(file).subspan<kBmpFileHeaderSize, kBmpInfoHeaderSize>();
    bmp_write_info_header(info, {2048, 2048, 1});
    // Takes the info header as an argument, so that one must be written first.
    bmp_write_file_header(std::span(file).first<kBmpFileHeaderSize>(), info);
    const std::array<u8, kPaletteSize> black_and_white{0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00};
    std::ranges::copy(black_and_white, file.begin() + kBmpFileHeaderSize + kBmpInfoHeaderSize);
    return share(std::move(file));
}

test::Rig& the_rig() {
    // Built at first use and shared by all sessions, which is why each must power it off at its
    // end.
    static test::Rig rig;
    return rig;
}

bool program_is_done() {
    return guest_memory[linear_address(test::kGuestSegment, test::kGuestDoneFlag)] != 0;
}

void choose_processor(MachineConfig& config, Input& in) {
    config.model.assign(in.pick({"VX", "VM", "EPSON"}));
    config.base_clock = in.pick({kBaseClock2_5MHz, kBaseClock2MHz});
    // A value listed twice in a pick is drawn twice as often: here 2 comes up in half of the
    // draws, and 1 and 4 in a quarter each.
    config.multiple = in.one_in(32) ? in.small() : in.pick({2, 1, 2, 4});
    config.ext_mb = in.one_in(32) ? in.small() : in.below(2);
    config.run_test_firmware = in.one_in(16);
    if (in.one_in(4)) {
        std::ranges::generate(config.dip, [&in] { return in.byte(); });
        // The right side of an assignment is evaluated first, so the byte is drawn before the
        // index.
        config.memory_switches[in.pick({4, 4, 0, 1, 2, 3, 5, 6, 7})] =
            in.byte();  // 4 chooses the boot device
    }
}

void choose_video(MachineConfig& config, Input& in) {
    // Gives 0 to 3, where a draw of 0 means 3.
    config.charger_level = 3 - in.small() % 4;
    config.lcd_mode = in.one_in(4) ? in.below(4) : 0;
    config.real_palette_timing = in.byte();
    // Each option is flipped from its default in one of three draws, not set outright.
    for (bool* option :
         {&config.display_sync, &config.real_palette, &config.upd72020, &config.color16, &config.skip_line}) {
        *option ^= in.one_in(3);
    }
    if (in.one_in(4)) {
        // Height and width change places for an upright screen. The constructor turns it back for
        // the next session.
        platform::memory::set_screen(test::Picture::kHeight, test::Picture::kWidth);
    }
}

void choose_sound(MachineConfig& config, Input& in) {
    config.sound_board = in.pick({0x04, 0x00, 0x01, 0x02, 0x06, 0x08, 0x14, 0x20, 0x40, 0x80});
    config.sample_rate = in.pick({11025, 11025, 11025, 22050, 44100, 0});
    platform::memory::set_audio_device_present(!in.one_in(12));
    host_config.printer_sound = in.one_in(2);
    if (in.one_in(4)) {
        // XOR starts from the default, so a draw of 0 leaves a setting as it was.
        for (u8* setting :
             {&config.board26_jumpers, &config.board86_jumpers, &config.speak_jumpers,
              &config.speak_vr_channels, &config.speak_vr_level, &config.fm_volume, &config.psg_volume,
              &config.adpcm_volume, &config.pcm_volume, &config.rhythm_volume, &config.beep_volume}) {
            *setting ^= in.small();
        }
    }
}

void choose_input(MachineConfig& config, Input& in) {
    // One byte serves several options: bits 0 and 1 the input mode, bit 2 both rapid switches, bit
    // 3 button mode and calendar, bits 5 to 7 the keys. 0xAD gives mode 1, both switches on, and 5
    // for mechanical_keys.
    const u8 options = in.byte();
    config.input_mode = static_cast<InputMode>(options & 3);
    config.joystick_rapid = config.mouse_rapid = (options & 4) != 0;
    config.joystick_button_mode = config.calendar = (options & 8) != 0;
    config.mechanical_keys = options >> 5;
    host_config.f12_binding = in.small();
}

}  // namespace

Session::Session(Input& input) : rig(the_rig()), input_(input) {
    clear_files();
    // Must come before any install, which puts its file in the program directory.
    app_set_program("/marigold/program");
    // Made in the first session only; later ones share the bytes.
    static const SharedBytes font = blank_font();
    install({"font.tmp", font});
    platform::memory::set_screen(test::Picture::kWidth, test::Picture::kHeight);
    // Advancing by minus the present time takes the clock back to 0, so that timing does not
    // depend on earlier inputs.
    platform::memory::advance_clock(-platform::tick_ms());
    platform::memory::set_audio_device_present(true);
    bios_unstable_clear();
    host_config = {};
    machine_config = {};
    // These differ from the defaults and so have to follow the assignment above.
    machine_config.run_test_firmware = false;
    machine_config.use_144_floppy = true;
    machine_config.sample_rate = 11025;
    machine_config.latency_ms = 100;
}

Session::~Session() {
    rig.power_off();
}

void Session::choose_machine() {
    choose_processor(machine_config, input_);
    choose_video(machine_config, input_);
    choose_sound(machine_config, input_);
    choose_input(machine_config, input_);
    if (input_.one_in(2)) {
        machine_config.hard_disks[0].assign(install(input_.pick(hard_disk_samples())));
    }
    install(wav_samples().front());
    install(key_sample());
    install(tone_bank_sample());
    std::ranges::for_each(patch_samples(), install);
}

void Session::start() {
    constexpr u8 kHlt = 0xF4;
    rig.power_on();
    // A processor standing at HLT is taken as firmware that has finished and waits. The test
    // precedes each frame, and the frames used, at most six, come out of the session's budget.
    for (int frame = 0; frame < kMostFramesToStart && mem_read8(cpu.cs_base + cpu.ip) != kHlt; ++frame) {
        run_frame(false);
    }
}

void Session::insert_floppies() {
    diskbind_insert_fdd(0, install(input_.pick(floppy_samples())));
    if (input_.one_in(2)) {
        diskbind_insert_fdd(1, install(input_.pick(floppy_samples())), FloppyTypeCode::ByExtension,
                            input_.one_in(2));
    }
}

void Session::play(std::optional<Topic> topic, unsigned most_programs) {
    // The budget is tested only between programs, so it can end below zero: with 1 left, a program
    // may take 5 frames and the user 4, which leaves -8.
    for (; most_programs > 0 && frames_left_ > 0 && !input_.empty(); --most_programs) {
        run_program(topic);
        act_as_user();
    }
}

void Session::run_program(std::optional<Topic> topic) {
    const auto any_topic = [this] { return static_cast<Topic>(input_.below(kTopicCount)); };
    const Topic main_topic = topic ? *topic : any_topic();
    // In a quarter of the programs, each operation has a one in three chance of coming from a
    // topic drawn at random, which mixes devices.
    const bool strays = input_.one_in(4);
    Program program(!input_.one_in(4));
    if (opens_devices && !input_.one_in(8)) {
        add_opening(program, main_topic, input_);
    }
    // From 1 to 32 operations, fewer if the input runs out. The program is finished and run all
    // the same.
    for (u32 count = 1 + input_.below(kMostOperations); count > 0 && !input_.empty(); --count) {
        add_operation(program, strays && input_.one_in(3) ? any_topic() : main_topic, input_);
    }
    rig.start_code(program.finish());
    // A program that never sets its flag is left after four frames, still running when the user
    // acts.
    for (int frame = 0; frame < kMostFramesOfAProgram && !program_is_done(); ++frame) {
        run_frame(machine_config.real_palette && main_topic == Topic::Screen);
    }
    // Depends on the order of Topic: those up to and including Drawing get a frame that is drawn.
    if (main_topic <= Topic::Drawing) {
        run_frame(true);
    }
}

void Session::act_as_user() {
    constexpr u8 kMenuKey = 0x7A;
    enum Act { Nothing, Type, Tap, Eject, FillDisk, Watch };
    // Half of the time nothing happens. Of the nine entries Type and Watch have three each, so
    // each comes up in one of six calls, and each of the others in one of eighteen.
    switch (input_.one_in(2) ? input_.pick({Type, Type, Type, Tap, Eject, FillDisk, Watch, Watch, Watch})
                             : Nothing) {
        case Type:
            for (const u8 key : input_.bytes(input_.below(24))) {
                if (key != kMenuKey) {
                    // Presses and releases are drawn independently, so a key may be released that
                    // was never down.
                    input_.one_in(3) ? rig.key_up(key) : rig.key_down(key, input_.one_in(4));
                }
            }
            return run_frame(false);
        case Tap:
            // Keeps x from 100 to the last column and y from 400 to 479.
            rig.tap(input_.below(test::Picture::kWidth - 100) + 100,
                    400 + input_.below(80));  // the screen keyboard
            return;
        case Eject:
            diskbind_change_fdd(input_.below(2), "");
            return;
        case FillDisk:
            // Stays in force until the next session clears the files.
            limit_file_size(input_.size());
            return;
        case Watch:
            return watch_and_listen();
        case Nothing:
            return;
    }
}

void Session::watch_and_listen() {
    for (u32 frames = input_.below(4); frames > 0; --frames) {
        run_frame(false);
    }
    run_frame(true);
    std::vector<s16> samples;
    // The samples are dropped; pulling them is what makes the sound code run.
    platform::memory::pull_audio_block(samples);
}

void Session::run_frame(bool draw) {
    --frames_left_;
    machine_run_frame(draw);
    // Time moves only by this fixed step, so pacing sees the same clock whenever an input is
    // repeated.
    platform::memory::advance_clock(kFrameMs);
    pace_get_count();
}

}  // namespace mge::fuzz
