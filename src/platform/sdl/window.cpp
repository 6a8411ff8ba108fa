// The handheld's screen as an SDL window, each dot a square of whole window pixels on a black border
// (see window_scale.h). The mouse is the stylus: it says nothing while its button is up.

#include "platform/window.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/sdl/instance.h"
#include "platform/sdl/keys.h"
#include "platform/window_scale.h"

namespace mge::platform {

namespace {

constexpr SDL_Point kDefaultScreen{640, 480};
// The frame that the program draws into is RGB565.
constexpr int kFrameDepth = 16;
constexpr int kFramePixelSize = 2;
constexpr int kLargestScreenSide = 4096;
constexpr std::uint32_t kMinimizePatienceMs = 500;
constexpr std::uint32_t kLongestNapMs = 20;
constexpr std::uint32_t kFramingPatienceMs = 100;
constexpr std::uint32_t kFramingNapMs = 5;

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
    SDL_Point stylus_at{-1, -1};                       // in the window, where the stylus was last seen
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

Size frame_size() {
    return {window.frame->w, window.frame->h};
}

struct Borders {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
};

// The window manager frames a new window within a few milliseconds; without one there are no borders, and
// the wait is short.
Borders window_borders() {
    Borders borders;
    for (const std::uint32_t start = tick_ms(); tick_ms() - start < kFramingPatienceMs;
         sleep_ms(kFramingNapMs)) {
        SDL_PumpEvents();
        if (SDL_GetWindowBordersSize(window.handle.get(), &borders.top, &borders.left, &borders.bottom,
                                     &borders.right) != 0 ||
            borders.top + borders.left + borders.bottom + borders.right != 0) {
            break;
        }
    }
    return borders;
}

// The window opens as large as the desktop has room for beside its decorations, in whole multiples of
// the screen, and centred there.
void fit_to_desktop() {
    SDL_Window* handle = window.handle.get();
    SDL_Rect usable;
    const int display = SDL_GetWindowDisplayIndex(handle);
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0) {
        return;
    }
    const auto [top, left, bottom, right] = window_borders();
    const Size room{usable.w - left - right, usable.h - top - bottom};
    const int scale = screen_scale_to_fit(frame_size(), room);
    const Size size{frame_size().width * scale, frame_size().height * scale};
    SDL_SetWindowSize(handle, size.width, size.height);
    SDL_SetWindowPosition(handle, usable.x + left + std::max(0, (room.width - size.width) / 2),
                          usable.y + top + std::max(0, (room.height - size.height) / 2));
}

void post_stylus(MessageKind kind, int x, int y) {
    window.stylus_at = {x, y};
    Size size{};
    SDL_GetWindowSize(window.handle.get(), &size.width, &size.height);
    const Position dot = window_to_screen(screen_view(frame_size(), size), frame_size(), {x, y});
    window.queue.push_back({.kind = kind, .x = dot.x, .y = dot.y});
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
        set_stylus(false, window.stylus_at.x, window.stylus_at.y);  // lifted where it was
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

void clear_border(SDL_Surface* target, const SDL_Rect& picture) {
    const SDL_Rect strips[] = {
        {0, 0, target->w, picture.y},
        {0, picture.y + picture.h, target->w, target->h - picture.y - picture.h},
        {0, picture.y, picture.x, picture.h},
        {picture.x + picture.w, picture.y, target->w - picture.x - picture.w, picture.h},
    };
    SDL_FillRects(target, strips, SDL_arraysize(strips), SDL_MapRGB(target->format, 0, 0, 0));
}

// Each pixel of `from` becomes a square of `scale` pixels of the same format in `to`, from `origin` on.
template <int PixelSize>
void enlarge(const SDL_Surface& from, SDL_Surface& to, SDL_Point origin, int scale) {
    const auto* source = static_cast<const std::uint8_t*>(from.pixels);
    auto* row = static_cast<std::uint8_t*>(to.pixels) + origin.y * to.pitch + origin.x * PixelSize;
    const std::size_t row_bytes = static_cast<std::size_t>(from.w) * scale * PixelSize;
    for (int y = 0; y < from.h; ++y, source += from.pitch) {
        std::uint8_t* out = row;
        for (int x = 0; x < from.w; ++x) {
            for (int copy = 0; copy < scale; ++copy, out += PixelSize) {
                std::memcpy(out, source + x * PixelSize, PixelSize);
            }
        }
        for (int copy = 1; copy < scale; ++copy) {
            std::memcpy(row + copy * to.pitch, row, row_bytes);
        }
        row += scale * to.pitch;
    }
}

void enlarge_onto(SDL_Surface* target, SDL_Point origin, int scale) {
    if (!window.converted) {
        return;
    }
    const SDL_Surface& converted = *window.converted;
    if (target->format->BytesPerPixel == 1) {
        // A pixel of a palette names a colour of the target's own palette: SDL finds it from the frame.
        SDL_Rect picture{origin.x, origin.y, converted.w * scale, converted.h * scale};
        SDL_BlitScaled(window.frame.get(), nullptr, target, &picture);
        return;
    }
    if (SDL_LockSurface(target) != 0) {
        return;
    }
    switch (target->format->BytesPerPixel) {
        case 2:
            enlarge<2>(converted, *target, origin, scale);
            break;
        case 3:
            enlarge<3>(converted, *target, origin, scale);
            break;
        default:  // SDL has at most 4 bytes a pixel
            enlarge<4>(converted, *target, origin, scale);
            break;
    }
    SDL_UnlockSurface(target);
}

void scale_frame_onto(SDL_Surface* target) {
    const SDL_Surface& frame = *window.frame;
    const ScreenView view = screen_view(frame_size(), {target->w, target->h});
    SDL_Rect picture{view.origin.x, view.origin.y, view.size.width, view.size.height};
    clear_border(target, picture);
    if (view.scale == 1) {
        SDL_BlitSurface(window.frame.get(), nullptr, target, &picture);
        return;
    }
    if (!window.converted || window.converted->format->format != target->format->format) {
        window.converted.reset(
            SDL_CreateRGBSurfaceWithFormat(0, frame.w, frame.h, 0, target->format->format));
        SDL_SetSurfaceBlendMode(window.converted.get(), SDL_BLENDMODE_NONE);
    }
    SDL_BlitSurface(window.frame.get(), nullptr, window.converted.get(), nullptr);
    if (view.scale == 0) {
        SDL_BlitScaled(window.converted.get(), nullptr, target, &picture);
    } else {
        enlarge_onto(target, {picture.x, picture.y}, view.scale);
    }
}

}  // namespace

bool window_create(std::string_view title) {
    const std::string name(title);
    const SDL_Point size = screen_size();
    if (start_video()) {
        window.handle.reset(SDL_CreateWindow(name.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                             size.x, size.y, SDL_WINDOW_RESIZABLE));
        window.frame.reset(
            SDL_CreateRGBSurfaceWithFormat(0, size.x, size.y, kFrameDepth, SDL_PIXELFORMAT_RGB565));
    }
    if (!window.handle || !window.frame) {
        std::fprintf(stderr, "%s: cannot open a window: %s\n", name.c_str(), SDL_GetError());
        window_destroy();
        return false;
    }
    SDL_SetWindowMinimumSize(window.handle.get(), size.x, size.y);  // below one pixel a dot, dots go uneven
    fit_to_desktop();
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
    return FrameBuffer{pixels,       frame->w,    frame->h,           kFramePixelSize,
                       frame->pitch, kFrameDepth, PixelFormat::Rgb565};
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
