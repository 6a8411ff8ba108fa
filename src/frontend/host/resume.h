// Resume: the state file beside the program, and what the user is told or asked about it.

#pragma once

#include <string_view>

#include "base/strings.h"
#include "frontend/ui/message_box.h"

namespace mge {

// The program's own path with another extension.
Path app_resume_path(std::string_view extension);

// Leaves no file when it cannot write all of it.
bool app_save_resume(std::string_view extension);
void app_delete_resume(std::string_view extension);

// Whether the user has a say when a disk image was changed since the save.
enum class OnConflict : bool { Ask, Load };

// For a machine that was just reset. Yes: it is the saved one now. No: it is to run as it is. Cancel: the
// program is to end and leave the file alone.
MessageBoxAnswer app_load_resume(std::string_view extension, std::string_view caption,
                                 OnConflict on_conflict);

}  // namespace mge
