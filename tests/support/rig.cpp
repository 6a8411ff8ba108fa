/*
 * Runs the emulated machine and its front end inside the test's own process, one frame at a time.
 * The machine, its configuration and the platform are global state, so one Rig lives at a time;
 * settings go in between the constructor and power_on. The timed runs all pass through run_frames,
 * which moves seconds_ and the host's clock on together. Stylus input and pictures share one
 * mapping from the 640x480 area to the screen.
 */
#include "support/rig.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "core/cpu/cpu.h"
#include "core/memory/memory.h"
#include "core/scheduler/pacer.h"
#include "core/settings/settings.h"
#include "frontend/host/config_file.h"
#include "frontend/host/shell.h"
#include "machine/machine.h"

namespace mge::test {

namespace {

using platform::MessageKind;

constexpr u32 kGuestBase = linear_address(kGuestSegment, 0);
constexpr u8 kHlt = 0xF4;
// The machine's lines at the top of the area; the front end's bar is below them.
constexpr int kMachineLines = 400;

void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "the rig could not %s\n", what);
        std::abort();
    }
}

// Worked out here and not asked of the front end, whose placement is under test.
std::pair<int, int> area_to_screen(const platform::FrameBuffer& screen, int x, int y) {
    if (screen.width >= Picture::kWidth && screen.height >= Picture::kHeight) {
        return {(screen.width - Picture::kWidth) / 2 + x, (screen.height - Picture::kHeight) / 2 + y};
    }
    // Turned, x runs up the screen and y to the right: on 480x640, (0, 0) lands on (0, 639) and
    // (639, 479) on (479, 0).
    return {(screen.width - Picture::kHeight) / 2 + y, (screen.height + Picture::kWidth) / 2 - 1 - x};
}

}  // namespace

bool Picture::is_blank() const {
    for (int y = 0; y < kMachineLines; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (at(x, y) != 0) {
                return false;
            }
        }
    }
    return true;
}

void Picture::save_ppm(const std::filesystem::path& path) const {
    std::string file = "P6 640 480 255\n";
    for (const u16 pixel : pixels) {
        // Scaled, not shifted, so that full strength is 255: 31 * 255 / 31, where 31 << 3 would
        // give 248.
        file += static_cast<char>((pixel >> 11) * 255 / 31);
        file += static_cast<char>((pixel >> 5 & 0x3F) * 255 / 63);
        file += static_cast<char>((pixel & 0x1F) * 255 / 31);
    }
    write_text(path, file);
}

Rig::Rig() {
    machine_config = {};
    host_config = {};
    platform::memory::set_screen(Picture::kWidth, Picture::kHeight);
    app_set_program(internal_path(dir / edition.name));
}

// The idle script goes first: it may refer to locals of the test, and must not run during the
// shutdown.
Rig::~Rig() {
    platform::memory::on_idle(nullptr);
    power_off();
}

void Rig::power_on() {
    power_off();
    require(app_start(), "start the program");
    powered_ = true;
    seconds_ = 0;
}

void Rig::power_off() {
    if (std::exchange(powered_, false)) {
        app_shut_down();
    }
}

// powered_ stays false, so the destructor does not call app_shut_down for this run, and seconds_
// does not move.
void Rig::run_program() {
    power_off();
    cfg_load();
    if (app_start()) {
        app_run();
    }
}

void Rig::boot_to_disk_request() {
    // Tested between frames only, so a HLT passed within a frame does not count.
    const auto halted_in_basic = [] {
        return cpu.cs_base == kRomArea && mem_read8(cpu.cs_base + cpu.ip) == kHlt;
    };
    require(run_until(halted_in_basic), "reach the request for a disk");
}

void Rig::start_code(std::span<const u8> code) {
    mem_write_linear_block(kGuestBase, code);
    // Left set by an earlier guest, the flag would end run_until_done after one frame.
    guest_memory[kGuestBase + kGuestDoneFlag] = 0;
    cpu.segments.fill(kGuestSegment);
    cpu.es_base = cpu.cs_base = cpu.ss_base = cpu.ds_base = kGuestBase;
    cpu.ea_stack_base = cpu.ea_data_base = kGuestBase;
    cpu.ip = 0;
    // A push lowers SP first, so the first word goes to 0xEFFC and leaves the flag alone.
    cpu.sp() = kGuestDoneFlag;
    cpu.flags = 0;
}

void Rig::start_guest(std::string_view name) {
    start_code(guest_program(name));
}

void Rig::run_frames(int frames) {
    for (int i = 0; i < frames; ++i) {
        const u32 start = cpu_now();
        machine_run_frame(true);
        // A reset at the end of the frame starts the clock again; that frame then counts for nothing.
        const u32 clocks = cpu.total_clocks == 0 ? 0 : cpu_now() - start;
        // The rounded totals are subtracted, not each frame rounded, so the error never adds up:
        // frames of 17.7 ms advance the clock by 18, 17 and 18.
        const double before = seconds_;
        seconds_ += static_cast<double>(clocks) / machine_settings.real_clock;
        platform::memory::advance_clock(std::lround(seconds_ * 1000) - std::lround(before * 1000));
        pace_get_count();
    }
}

void Rig::run_seconds(double seconds) {
    run_until([] { return false; }, seconds);
}

// Runs a frame before the first test, so a condition that already holds still costs one, and a
// limit of 0 returns false untested. The frame that crosses the limit is still tested.
bool Rig::run_until(const std::function<bool()>& condition, double max_seconds) {
    for (const double end = seconds_ + max_seconds; seconds_ < end;) {
        run_frames(1);
        if (condition()) {
            return true;
        }
    }
    return false;
}

bool Rig::run_until_done(double max_seconds) {
    return run_until([] { return guest_memory[kGuestBase + kGuestDoneFlag] != 0; }, max_seconds);
}

u8 Rig::result8(u16 offset) const {
    return results(offset, 1)[0];
}

u16 Rig::result16(u16 offset) const {
    return load_le<u16>(results(offset, 2).data());
}

Bytes Rig::results(u16 offset, std::size_t size) const {
    const auto area = guest_area(kGuestBase + kGuestResults + offset, size);
    return {area.begin(), area.end()};
}

void Rig::send(const platform::Message& message) {
    win_proc(message);
}

void Rig::key_down(u8 virtual_key, bool extended) {
    send({MessageKind::KeyDown, virtual_key, extended});
}

void Rig::key_up(u8 virtual_key, bool extended) {
    send({MessageKind::KeyUp, virtual_key, extended});
}

platform::Message Rig::stylus_message(MessageKind kind, int x, int y) const {
    const auto [screen_x, screen_y] = area_to_screen(platform::window_frame_buffer().value(), x, y);
    return {.kind = kind, .x = screen_x, .y = screen_y};
}

void Rig::stylus(MessageKind kind, int x, int y) {
    send(stylus_message(kind, x, y));
}

void Rig::tap(int x, int y) {
    stylus(MessageKind::StylusDown, x, y);
    stylus(MessageKind::StylusUp, x, y);
}

// Reads through the mapping that stylus_message uses, so the dot at (x, y) is where tap(x, y)
// lands.
Picture Rig::picture() const {
    const platform::FrameBuffer screen = platform::window_frame_buffer().value();
    Picture picture{std::vector<u16>(Picture::kWidth * Picture::kHeight)};
    for (int y = 0; y < Picture::kHeight; ++y) {
        for (int x = 0; x < Picture::kWidth; ++x) {
            const auto [column, row] = area_to_screen(screen, x, y);
            picture.pixels[y * Picture::kWidth + x] =
                load_le<u16>(screen.pixels + column * screen.x_pitch + row * screen.y_pitch);
        }
    }
    return picture;
}

}  // namespace mge::test
