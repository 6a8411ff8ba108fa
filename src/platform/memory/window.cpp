// A window that is only a frame buffer and a scripted queue.

#include "platform/window.h"

#include <deque>
#include <memory>

#include "platform/memory/host.h"

namespace mge::platform {

namespace {

// One object serves every window in turn. The screen's format, the idle script, the errors and the
// count outlast window_destroy; the pixels and the queue do not. A null screen.pixels means that
// there is no window.
struct MemoryWindow {
    FrameBuffer screen{nullptr, 640, 480, 2, 640 * 2, 16, PixelFormat::Rgb565};
    std::vector<std::uint8_t> pixels;
    std::deque<Message> queue;
    std::shared_ptr<std::function<void()>> idle_script;
    std::vector<std::string> errors;
    int destroyed = 0;
};

MemoryWindow window;

}  // namespace

void memory::set_screen(int width, int height, PixelFormat format, int bits_per_pixel) {
    // Whole bytes a pixel, and rows without padding: 640 pixels of 16 bits make 2 bytes each and a
    // pitch of 1280.
    const int pixel_size = bits_per_pixel / 8;
    window.screen = {nullptr, width, height, pixel_size, width * pixel_size, bits_per_pixel, format};
}

void memory::post_message(const Message& message) {
    window.queue.push_back(message);
}

void memory::on_idle(std::function<void()> script) {
    // A new function object each time, instead of assigning to the old one, leaves a script that
    // is running intact when it calls this.
    window.idle_script = std::make_shared<std::function<void()>>(std::move(script));
}

int memory::windows_destroyed() {
    return window.destroyed;
}

const std::vector<std::string>& memory::errors_shown() {
    return window.errors;
}

bool window_create(std::string_view /*title*/) {
    // The pointer is taken after the assignment, which may move the storage. The default screen
    // needs 1280 * 480 = 614400 bytes, all zero at the start.
    window.pixels.assign(window.screen.y_pitch * window.screen.height, 0);
    window.screen.pixels = window.pixels.data();
    return true;
}

void window_destroy() {
    ++window.destroyed;
    window.screen.pixels = nullptr;
    // Assigning an empty vector gives the storage back, which clear() would not do, so pointers
    // from an earlier window_frame_buffer are dead from here on.
    window.pixels = std::vector<std::uint8_t>();
    window.queue.clear();
}

void window_set_icon(const Icon& /*icon*/) {}

// Both messages join the end of the queue, so the program sees itself lose and regain activation
// in later polls, after whatever was already waiting.
void window_minimize() {
    memory::post_message({MessageKind::Deactivate});
    memory::post_message({MessageKind::Activate});
}

std::optional<FrameBuffer> window_frame_buffer() {
    return window.screen.pixels ? std::optional(window.screen) : std::nullopt;
}

// Whoever wants the picture reads the frame buffer itself.
void window_frame_changed() {}
void window_show_frame() {}

std::optional<Message> poll_message() {
    if (window.queue.empty()) {
        // Held while it runs, since the script may replace itself.
        if (const auto script = window.idle_script; script && *script) {
            (*script)();
        }
        // Even when the script has just posted a message, this poll reports an empty queue; the
        // next one delivers it.
        return std::nullopt;
    }
    const Message message = window.queue.front();
    window.queue.pop_front();
    return message;
}

void wait_for_message(std::uint32_t milliseconds) {
    // A waiting message ends the wait at once and the clock stands still. Otherwise the whole time
    // passes in one step, without running the idle script.
    if (window.queue.empty()) {
        memory::advance_clock(milliseconds);
    }
}

void show_error(std::string_view title, std::string_view text) {
    window.errors.push_back(std::string(title) + ": " + std::string(text));
}

bool instance_claim(std::string_view /*name*/) {
    return true;
}

}  // namespace mge::platform
