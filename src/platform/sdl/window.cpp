// The handheld's screen as an SDL window, scaled in software with sharp pixels and its shape kept.
// The mouse is the stylus: it says nothing while its button is up.

#include "platform/window.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/sdl/instance.h"
#include "platform/sdl/keys.h"

namespace mge::platform {

namespace {

constexpr SDL_Point kDefaultScreen{640, 480};
constexpr int kLargestScreenSide = 4096;
constexpr std::uint32_t kMinimizePatienceMs = 500;
constexpr std::uint32_t kLongestNapMs = 20;

template <auto Destroy>
struct SdlDeleter {
    void operator()(auto* object) const { Destroy(object); }
};
using Surface = std::unique_ptr<SDL_Surface, SdlDeleter<SDL_FreeSurface>>;

struct HostWindow {
    std::unique_ptr<SDL_Window, SdlDeleter<SDL_DestroyWindow>> handle;
    Surface frame;      // what the program draws into
    Surface converted;  // the same in the window's pixel format, which scales fastest
    bool frame_changed = false;

    std::deque<Message> queue;
    bool active = true;
    bool stylus_down = false;
    std::array<VirtualKey, SDL_NUM_SCANCODES> held{};  // what each key was pressed as
    std::optional<std::uint32_t> minimized_at;
};

HostWindow window;

// MARIGOLD_SCREEN, such as "480x640".
SDL_Point screen_size() {
    const char* wish = std::getenv("MARIGOLD_SCREEN");
    SDL_Point size{};
    const bool given = wish && std::sscanf(wish, "%5dx%5d", &size.x, &size.y) == 2;
    return given && std::min(size.x, size.y) > 0 && std::max(size.x, size.y) <= kLargestScreenSide
               ? size
               : kDefaultScreen;
}

bool driver_is(std::string_view name) {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && name == driver;
}

bool has_display() {
    return SDL_GetCurrentVideoDriver() && !driver_is("dummy") && !driver_is("offscreen") &&
           !driver_is("evdev");
}

bool start_video() {
    // The click that activates the window is a tap too, and this is no full-screen game.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    std::atexit(SDL_Quit);
    // SDL falls back to drivers that show nothing; those are right only when they were asked for.
    if (!has_display() && !std::getenv("SDL_VIDEODRIVER")) {
        SDL_SetError("there is no display (neither DISPLAY nor WAYLAND_DISPLAY leads to one)");
        return false;
    }
    if (driver_is("x11")) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");  // shared memory serves, without loading OpenGL
    }
    SDL_StopTextInput();  // keeps an input method from taking the keys
    return true;
}

// Where the screen stands in the window.
SDL_Rect viewport(int width, int height) {
    const SDL_Surface& frame = *window.frame;
    const int w = std::max(1, std::min(width, height * frame.w / frame.h));
    const int h = std::max(1, std::min(height, width * frame.h / frame.w));
    return {(width - w) / 2, (height - h) / 2, w, h};
}

void post_stylus(MessageKind kind, int x, int y) {
    SDL_Point size;
    SDL_GetWindowSize(window.handle.get(), &size.x, &size.y);
    const SDL_Rect view = viewport(size.x, size.y);
    const auto unscale = [](int offset, int from, int to) { return offset < 0 ? -1 : offset * to / from; };
    window.queue.push_back({.kind = kind,
                            .x = unscale(x - view.x, view.w, window.frame->w),
                            .y = unscale(y - view.y, view.h, window.frame->h)});
}

void set_stylus(bool down, int x, int y) {
    if (window.stylus_down != down) {
        window.stylus_down = down;
        post_stylus(down ? MessageKind::StylusDown : MessageKind::StylusUp, x, y);
    }
}

void press_key(const SDL_KeyboardEvent& event) {
    VirtualKey& key = window.held[event.keysym.scancode];
    const bool repeated = key.code != 0 || event.repeat;
    if (key.code == 0) {
        key = virtual_key_of(event.keysym);
    }
    if (key.code != 0 && (!repeated || key_repeats(key))) {
        window.queue.push_back({MessageKind::KeyDown, key.code, key.extended});
    }
}

// Of two keys with one code, such as the shift keys, the last to go up releases it.
void release_key(VirtualKey& held) {
    const VirtualKey key = std::exchange(held, {});
    if (key.code != 0 && std::find(window.held.begin(), window.held.end(), key) == window.held.end()) {
        window.queue.push_back({MessageKind::KeyUp, key.code, key.extended});
    }
}

void set_active(bool active) {
    if (!active) {
        std::for_each(window.held.begin(), window.held.end(), release_key);
        set_stylus(false, -1, -1);
    }
    if (window.active != active) {
        window.active = active;
        window.queue.push_back({active ? MessageKind::Activate : MessageKind::Deactivate});
    }
}

void on_window_event(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
            set_active(true);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
            set_active(false);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            window.frame_changed = true;  // the frame buffer keeps its picture: nobody needs to paint
            break;
        default:
            break;
    }
}

void on_event(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:  // the close button, SIGINT and SIGTERM
            window.queue.push_back({MessageKind::Quit});
            break;
        case SDL_WINDOWEVENT:
            on_window_event(event.window);
            break;
        case SDL_KEYDOWN:
            press_key(event.key);
            break;
        case SDL_KEYUP:
            release_key(window.held[event.key.keysym.scancode]);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT) {
                set_stylus(event.type == SDL_MOUSEBUTTONDOWN, event.button.x, event.button.y);
            }
            break;
        case SDL_MOUSEMOTION:
            if (window.stylus_down) {
                post_stylus(MessageKind::StylusMove, event.motion.x, event.motion.y);
            }
            break;
        default:
            break;
    }
}

void serve_window_requests() {
    if (instance_take_raise_request()) {
        SDL_RestoreWindow(window.handle.get());
        SDL_RaiseWindow(window.handle.get());
    }
    // Without a window manager, or with one that declines, no event would ever bring the window back.
    if (window.minimized_at && tick_ms() - *window.minimized_at >= kMinimizePatienceMs) {
        window.minimized_at.reset();
        if (!(SDL_GetWindowFlags(window.handle.get()) & SDL_WINDOW_MINIMIZED)) {
            set_active(true);
        }
    }
}

void scale_frame_onto(SDL_Surface* target) {
    const SDL_Surface& frame = *window.frame;
    if (!window.converted || window.converted->format->format != target->format->format) {
        window.converted.reset(
            SDL_CreateRGBSurfaceWithFormat(0, frame.w, frame.h, 0, target->format->format));
        SDL_SetSurfaceBlendMode(window.converted.get(), SDL_BLENDMODE_NONE);
    }
    SDL_Rect view = viewport(target->w, target->h);
    SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    SDL_BlitSurface(window.frame.get(), nullptr, window.converted.get(), nullptr);
    SDL_BlitScaled(window.converted.get(), nullptr, target, &view);
}

}  // namespace

bool window_create(std::string_view title) {
    const std::string name(title);
    const SDL_Point size = screen_size();
    if (start_video()) {
        window.handle.reset(SDL_CreateWindow(name.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                             size.x, size.y, SDL_WINDOW_RESIZABLE));
        window.frame.reset(SDL_CreateRGBSurfaceWithFormat(0, size.x, size.y, 16, SDL_PIXELFORMAT_RGB565));
    }
    if (!window.handle || !window.frame) {
        std::fprintf(stderr, "%s: cannot open a window: %s\n", name.c_str(), SDL_GetError());
        window_destroy();
        return false;
    }
    return true;
}

// SDL itself stays up, so that a second SIGTERM cannot cut the saving short.
void window_destroy() {
    window = {};
}

void window_set_icon(const Icon& icon) {
    std::vector<std::uint8_t> pixels;
    for (std::size_t i = 0; i < icon.opacity.size(); ++i) {
        const auto colour = icon.colours.subspan(i * 3, 3);
        pixels.insert(pixels.end(), {colour[0], colour[1], colour[2], icon.opacity[i]});
    }
    const Surface surface(SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), icon.width, icon.height, 32,
                                                             icon.width * 4, SDL_PIXELFORMAT_BGRA32));
    SDL_SetWindowIcon(window.handle.get(), surface.get());
}

void window_minimize() {
    SDL_MinimizeWindow(window.handle.get());
    set_active(false);
    window.minimized_at = tick_ms();
}

std::optional<FrameBuffer> window_frame_buffer() {
    const SDL_Surface* frame = window.frame.get();
    if (!frame) {
        return std::nullopt;
    }
    auto* pixels = static_cast<std::uint8_t*>(frame->pixels);
    return FrameBuffer{pixels, frame->w, frame->h, 2, frame->pitch, 16, PixelFormat::Rgb565};
}

void window_frame_changed() {
    window.frame_changed = true;
}

void window_show_frame() {
    window.frame_changed = false;
    SDL_Surface* target = SDL_GetWindowSurface(window.handle.get());
    if (!target) {
        return;
    }
    if (target->w == window.frame->w && target->h == window.frame->h) {
        SDL_BlitSurface(window.frame.get(), nullptr, target, nullptr);
    } else {
        scale_frame_onto(target);
    }
    SDL_UpdateWindowSurface(window.handle.get());
}

std::optional<Message> poll_message() {
    for (SDL_Event event; window.queue.empty() && SDL_PollEvent(&event);) {
        on_event(event);
    }
    if (window.queue.empty()) {
        serve_window_requests();
    }
    if (!window.queue.empty()) {
        const Message message = window.queue.front();
        window.queue.pop_front();
        return message;
    }
    if (window.frame_changed) {
        window_show_frame();
    }
    return std::nullopt;
}

// A nap, not SDL's own wait: that wakes itself with a message to the window over a second connection, and
// X ends the program with an error if the window is gone before the message arrives.
void wait_for_message(std::uint32_t milliseconds) {
    if (window.queue.empty()) {
        sleep_ms(std::min(milliseconds, kLongestNapMs));
    }
}

void show_error(std::string_view title, std::string_view text) {
    const std::string heading(title);
    const std::string body(text);
    std::fprintf(stderr, "%s: %s\n", heading.c_str(), body.c_str());
    // Before there is a window, SDL looks for a display by itself.
    if (!window.handle || has_display()) {
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, heading.c_str(), body.c_str(), window.handle.get());
    }
}

}  // namespace mge::platform
