// The host shell: start-up, the main loop, the window procedure and the way out.

#pragma once

#include <string_view>

#include "base/strings.h"
#include "base/types.h"
#include "core/host.h"
#include "platform/window.h"

namespace mge {

constexpr std::string_view kProductName = "Marigold Engine";

// The executable's full path, in internal text.
extern Path app_program_path;

// The whole program. Returns its exit code.
int app_main();

// Its stages, in order. `program` is the executable's path in internal text.
void app_set_program(std::string_view program);
// From the window to a machine that is reset. On failure everything is undone and the user told.
bool app_start();
// Resumes if that is enabled, runs until told to end, saves, and shuts down.
void app_run();
// Shuts down without saving anything.
void app_shut_down();

void win_proc(const platform::Message& message);

// For those who wait while no frame runs.
void app_pump_messages();
// False once the program is to end.
bool app_wait_ms(u32 milliseconds);
void app_minimize_and_wait();
// False once the program is to end.
bool app_is_running();

}  // namespace mge
