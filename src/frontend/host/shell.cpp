/*
 * Carries the program from start-up to the saving at exit, and turns window messages into input
 * for the machine, the on-screen keyboard and the menu. app_main sets the program's path and loads
 * the settings, app_start builds the window and then the machine, and app_run loops until told to
 * end, saves and tears down. Messages reach win_proc from the main loop and also from
 * app_pump_messages, which waiting code calls, so both ways share front_end and app_running. Each
 * loop here ends once app_running is false.
 */
#include "frontend/host/shell.h"

#include <cstdlib>

#include "base/host_file.h"
#include "core/settings/config.h"
#include "devices/key_state.h"
#include "frontend/host/app_menu.h"
#include "frontend/host/comm_devices.h"
#include "frontend/host/config_file.h"
#include "frontend/host/frame_batches.h"
#include "frontend/host/host_keys.h"
#include "frontend/host/host_screen.h"
#include "frontend/host/host_sound.h"
#include "frontend/host/resume.h"
#include "frontend/host/screen_keyboard.h"
#include "frontend/ui/images.h"
#include "frontend/ui/overlay.h"
#include "machine/machine.h"
#include "platform/clock.h"
#include "video/render/present.h"

namespace mge {

Path app_program_path;

namespace {

using platform::MessageKind;

constexpr std::string_view kInstanceName = "MGE-MainWindow";
constexpr std::string_view kResumeExtension = "sav";

constexpr u8 kVirtualF11 = 0x7A;
constexpr u32 kInactiveSleepMs = 100;
constexpr u32 kMinimizeSettleMs = 500;

// Both are set at the end of app_start and cleared together by close_window. While started is
// false, win_proc ignores activation messages, so nothing repaints a machine that is not there.
struct FrontEndFlags {
    bool started = false;  // there is a machine to show
    bool active = false;   // frames run
};

FrontEndFlags front_end;
bool app_running;
bool stroke_on_screen = false;  // the stylus went down on the screen and is not yet lifted

void app_set_running() {
    app_running = true;
}

void set_active(bool active) {
    front_end.active = active;
    // Enabled before the repaint below, since the host screen draws nothing while the window is
    // inactive.
    hostscr_enable(active);
    if (active) {
        present_repaint_all();
        hostscr_show_overlay_rect(std::nullopt);  // an open menu or dialog may have changed unseen
        // Lifts this one reason; the sound stays silent while another, such as Busy, still holds.
        hostsnd_unmute(MuteReason::Inactive);
    } else {
        hostsnd_mute(MuteReason::Inactive);
    }
}

void toggle_menu() {
    if (ui_is_open()) {
        ui_close_overlay();
    } else {
        appmenu_open({0, 0});
    }
}

void on_stylus(const platform::Message& message, PointerKind kind) {
    // Wherever the stylus is lifted, the key that it held goes up.
    if (kind == PointerKind::Release) {
        skbd_release();
    }
    const auto point = hostscr_map_point({message.x, message.y});
    // The press alone decides whether a stroke belongs to the screen, and moves and the lift
    // inherit the answer. Pressed inside and dragged out, point is empty but this stays true; the
    // lift still sees true here, while the next line clears the flag for the next stroke.
    const bool on_screen_stroke = kind == PointerKind::Press ? point.has_value() : stroke_on_screen;
    stroke_on_screen = on_screen_stroke && kind != PointerKind::Release;
    if (ui_is_open()) {
        // A stroke begun on the menu or dialog is followed beyond the screen's edge, so that what holds the
        // stylus learns where it went and where it was lifted; one begun beside the screen touches nothing.
        if (on_screen_stroke) {
            ui_on_pointer(hostscr_to_area({message.x, message.y}), kind);
        }
        return;
    }
    if (!point) {
        return;
    }
    // A move has no branch here: the key taken at the press stays held while the stylus slides
    // over others. The menu opens at the lift, so no part of the stroke that called it reaches it.
    if (kind == PointerKind::Press) {
        skbd_press_at(hostscr_to_keyboard_point(*point));
    } else if (kind == PointerKind::Release && hostscr_in_menu_corner(*point)) {
        appmenu_open(*point);
    }
}

// The longest name that is formed in the program directory must still fit behind it.
std::optional<std::string> usable_program_path() {
    constexpr std::size_t kRoomForNames = 16;
    const auto file = platform::program_file();
    auto path = file ? str_from_ucs2_exact(*file) : std::nullopt;
    // The path may have at most kMaxPath - 17 characters. It is counted with the executable's own
    // name, so the directory alone leaves even more room.
    return path && path->size() + kRoomForNames < kMaxPath ? path : std::nullopt;
}

bool open_window() {
    if (!platform::window_create(kProductName)) {
        return false;
    }
    if (const OwnedSurface icon = img_decode(img_application_icon())) {
        platform::window_set_icon({icon->width, icon->height, icon->pixels, icon->mask});
    }
    hostscr_init();
    appmenu_create();
    // A failure undoes the window and the menu right here, because app_start then returns at once
    // and neither app_run nor app_shut_down follows.
    if (!hostscr_open()) {
        platform::show_error(kProductName, "Couldn't create DirectDraw Object");
        platform::window_destroy();
        appmenu_destroy();
        return false;
    }
    return true;
}

// Drawing and sound stop before the window goes. With started cleared too, activation messages
// that the closing may cause find nothing to switch.
void close_window() {
    set_active(false);
    front_end = {};
    platform::window_destroy();
}

// The rest of the shut-down, once the window is closed.
void tear_down() {
    machine_destroy();
    hostsnd_term();
    hostscr_close();
    appmenu_destroy();
}

void run_main_loop() {
    while (app_running) {
        // A turn runs only when no message is waiting. One message is taken in each pass, so a
        // request to exit is seen before the next one.
        if (const auto message = platform::poll_message()) {
            win_proc(*message);
        } else if (front_end.active) {
            app_run_turn();
        } else {
            platform::wait_for_message(kInactiveSleepMs);
        }
    }
}

}  // namespace

int app_main() {
    if (!platform::instance_claim(kInstanceName)) {
        return EXIT_SUCCESS;
    }
    const auto program = usable_program_path();
    if (!program) {
        platform::show_error(kProductName,
                             "The program's path is too long or holds characters that it cannot use.\n"
                             "Please move the program to another folder.");
        return EXIT_SUCCESS;
    }
    hf_initialize();
    app_set_program(*program);
    cfg_load();
    if (app_start()) {
        app_run();
    }
    hf_terminate();
    return EXIT_SUCCESS;
}

void app_set_program(std::string_view program) {
    app_program_path.assign(program);
    hf_set_program_dir(program);
}

bool app_start() {
    keys_init();
    if (!open_window()) {
        return false;
    }
    platform::HandheldKeys controls = platform::kHandheldKeys;
    hostscr_rotate_dpad_keys(controls);
    hostkey_record_defaults(controls);
    hostsnd_init();
    cdev_init();

    // Cleared after the settings are loaded, so that only changes from here on make app_run write
    // them at exit.
    config_changes = 0;
    app_set_running();
    app_reset_batches();
    machine_create();
    machine_reset();
    present_repaint_all();

    hostkey_bind_dpad(host_config.dpad_binding);
    hostkey_bind_buttons(host_config.button_binding);
    front_end = {.started = true, .active = true};
    return true;
}

void app_run() {
    if (host_config.resume &&
        app_load_resume(kResumeExtension, "Resume", OnConflict::Ask) == MessageBoxAnswer::Cancel) {
        app_shut_down();
        return;
    }
    run_main_loop();

    // The window goes first, so that the user does not watch the saving; it goes once, on every way out.
    close_window();
    // This and the saving below need the machine, so both come before tear_down destroys it.
    machine_save_memswitch();
    if (host_config.resume) {
        app_save_resume(kResumeExtension);
    } else {
        // With Resume off, an older state file must not be offered when it is switched on again.
        app_delete_resume(kResumeExtension);
    }
    tear_down();
    if (config_changes & (kMachineConfigChanged | kHostConfigChanged)) {
        cfg_save();
    }
}

void app_shut_down() {
    close_window();
    tear_down();
}

void app_request_exit() {
    app_running = false;
}

void win_proc(const platform::Message& message) {
    switch (message.kind) {
        case MessageKind::Quit:
            app_request_exit();
            break;
        case MessageKind::Activate:
        case MessageKind::Deactivate:
            if (front_end.started) {
                set_active(message.kind == MessageKind::Activate);
            }
            break;
        case MessageKind::KeyDown:
            if (message.key == kVirtualF11) {
                toggle_menu();
            } else {
                hostkey_on_down(message.key, message.extended);
            }
            break;
        case MessageKind::KeyUp:
            hostkey_on_up(message.key, message.extended);
            break;
        case MessageKind::StylusDown:
            on_stylus(message, PointerKind::Press);
            break;
        case MessageKind::StylusMove:
            on_stylus(message, PointerKind::Move);
            break;
        case MessageKind::StylusUp:
            on_stylus(message, PointerKind::Release);
            break;
    }
}

void app_pump_messages() {
    while (app_running) {
        const auto message = platform::poll_message();
        if (!message) {
            return;
        }
        win_proc(*message);
    }
}

bool app_wait_ms(u32 milliseconds) {
    const u32 start = platform::tick_ms();
    // Elapsed time is compared, not an end time: with a 32-bit tick count the difference holds
    // across the wrap, as 0x00000010 - 0xFFFFFFF0 gives 32.
    while (app_running && platform::tick_ms() - start < milliseconds) {
        app_pump_messages();
        platform::sleep_ms(1);
    }
    return app_running;
}

bool app_is_running() {
    return app_running;
}

void app_minimize_and_wait() {
    platform::window_minimize();
    // Gives the deactivation message time to arrive. Until win_proc has handled it, active is
    // still true and the loop below would end at once instead of waiting for the window's return.
    app_wait_ms(kMinimizeSettleMs);
    while (app_running && !front_end.active) {
        platform::wait_for_message(kInactiveSleepMs);
        app_pump_messages();
    }
}

}  // namespace mge
