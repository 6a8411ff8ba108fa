// The handheld's screen, stylus and keys: one window with a frame buffer and a queue of messages.

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace mge::platform {

enum class PixelFormat { Rgb565, Rgb555, Other };

struct FrameBuffer {
    std::uint8_t* pixels;
    int width;
    int height;
    std::ptrdiff_t x_pitch;  // bytes
    std::ptrdiff_t y_pitch;
    int bits_per_pixel;
    PixelFormat format;
};

enum class MessageKind {
    Quit,
    Activate,
    Deactivate,
    KeyDown,
    KeyUp,
    StylusDown,
    StylusMove,
    StylusUp,
};

struct Message {
    MessageKind kind;
    std::uint8_t key = 0;   // a virtual-key code
    bool extended = false;  // a dedicated arrow or navigation key, not its twin on the keypad
    int x = 0;              // in frame-buffer pixels; may lie outside it
    int y = 0;
};

// The virtual keys under which the handheld's own controls arrive, unextended.
struct HandheldKeys {
    std::uint8_t up, down, left, right;
    std::uint8_t a, b, c, start;
};
constexpr HandheldKeys kHandheldKeys{0x26, 0x28, 0x25, 0x27, 0xC1, 0xC2, 0xC3, 0xC4};

struct Icon {
    int width;
    int height;
    std::span<const std::uint8_t> colours;  // blue, green and red for each pixel, top row first
    std::span<const std::uint8_t> opacity;  // one byte for each pixel
};

// The window starts active. When there can be none, says why on standard error and answers false.
bool window_create(std::string_view title);
void window_destroy();
void window_set_icon(const Icon& icon);
// A Deactivate and then an Activate message follow, also when the host ignores the request.
void window_minimize();

// The pixels stay where they are until the window is destroyed; nothing without a window.
std::optional<FrameBuffer> window_frame_buffer();
// Says that pixels were written. They are shown when the queue is next found empty.
void window_frame_changed();
// Shows them at once.
void window_show_frame();

std::optional<Message> poll_message();
// Returns when a message may be waiting, or after `milliseconds`.
void wait_for_message(std::uint32_t milliseconds);

// The host's own message box, for failures at start-up. Both texts are ASCII.
void show_error(std::string_view title, std::string_view text);

// False when this user already runs an instance of that name, whose window is then raised.
bool instance_claim(std::string_view name);

}  // namespace mge::platform
