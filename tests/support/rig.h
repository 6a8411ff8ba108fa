// The whole machine with its real front end, on the in-memory platform, in a folder of its own.
//
//     Rig rig;
//     machine_config.multiple = 8;      // and rig.dir.put(...), before the power goes on
//     rig.power_on();
//     rig.start_guest("timer_count");   // tests/guest/timer_count.asm
//     ASSERT_TRUE(rig.run_until_done());
//     EXPECT_EQ(rig.result16(0), 100);

#pragma once

#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "base/types.h"
#include "platform/memory/host.h"
#include "support/files.h"

namespace mge::test {

// What tests/guest/guest.inc assumes.
constexpr u16 kGuestSegment = 0x1000;
constexpr u16 kGuestResults = 0xF000;  // offset in that segment
constexpr u16 kGuestDoneFlag = 0xEFFE;

// The 640x480 area as the user sees it, upright whichever way the screen is turned.
struct Picture {
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;

    std::vector<u16> pixels;  // RGB565

    [[nodiscard]] u16 at(int x, int y) const { return pixels[y * kWidth + x]; }
    // Whether the machine's 640x400 show nothing but black.
    [[nodiscard]] bool is_blank() const;
    bool operator==(const Picture&) const = default;
    // For a person to look at.
    void save_ppm(const std::filesystem::path& path) const;
};

// The bits of a text attribute, as text VRAM's attribute plane holds them; the colour is in bits 5-7.
constexpr u8 kAttrVisible = 0x01;  // clear: secret
constexpr u8 kAttrBlink = 0x02;
constexpr u8 kAttrReverse = 0x04;
constexpr u8 kAttrUnderline = 0x08;
constexpr u8 kAttrLine = 0x10;  // a vertical line at the cell's middle, or block graphics in that mode

// The text layer's colour of an attribute, as the picture shows it.
constexpr u16 text_colour(u8 attribute) {
    return (attribute & 0x40 ? 0xF800 : 0) | (attribute & 0x80 ? 0x07E0 : 0) |
           (attribute & 0x20 ? 0x001F : 0);
}

class Rig {
public:
    // Restores the default configuration and makes `dir` the program directory.
    Rig();
    ~Rig();

    // Starts the program as its entry point does, but for reading the configuration file and resuming.
    // The processor then stands at the reset vector.
    void power_on();
    // Destroys the machine, saving nothing. The power can go on again.
    void power_off();
    // The whole program instead, from reading the configuration file to writing it. The test acts, and
    // ends the run, from a script given to platform::memory::on_idle.
    void run_program();

    // Runs the firmware until it has set the machine up and finds nothing to boot.
    void boot_to_disk_request();

    // Puts code at kGuestSegment:0000 and the processor on it, with every segment register there, SP
    // below the done flag and interrupts off. Straight after power_on the machine is bare: no vectors,
    // no work area. After boot_to_disk_request the guest can call the BIOS.
    void start_code(std::span<const u8> code);
    void start_guest(std::string_view name);

    // Frames are drawn, and the host's clock follows the emulated one.
    void run_frames(int frames);
    void run_seconds(double seconds);
    // Tests after each frame; false when the time ran out.
    bool run_until(const std::function<bool()>& condition, double max_seconds = 10);
    // Until the guest reaches its DONE.
    bool run_until_done(double max_seconds = 10);
    // Emulated time since the power went on.
    [[nodiscard]] double seconds() const { return seconds_; }

    // What the guest stored at `results` + offset.
    [[nodiscard]] u8 result8(u16 offset) const;
    [[nodiscard]] u16 result16(u16 offset) const;
    [[nodiscard]] Bytes results(u16 offset, std::size_t size) const;

    // Input through the window procedure. Points are in the 640x480 area.
    void send(const platform::Message& message);
    void key_down(u8 virtual_key, bool extended = false);
    void key_up(u8 virtual_key, bool extended = false);
    void stylus(platform::MessageKind kind, int x, int y);
    void tap(int x, int y);
    // For scripts that post messages to a modal loop.
    [[nodiscard]] platform::Message stylus_message(platform::MessageKind kind, int x, int y) const;

    [[nodiscard]] Picture picture() const;

    TempDir dir;

private:
    bool powered_ = false;
    double seconds_ = 0;
};

}  // namespace mge::test
