// The modal file selector, and the two pickers of disk images. While it is open the machine stands still
// and is silent.

#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "base/strings.h"

namespace mge {

struct FileFilter {
    std::string_view title;
    std::string_view description;
    std::span<const std::string_view> extensions;  // without the dot; none admits every file
};

// Starts in the folder of the file `start`, or without one in the program's. Returns the chosen file's path;
// nobody has tried to open it.
std::optional<Path> filedlg_run(const FileFilter& filter, std::string_view start);

// The drive is emptied at once, and the chosen image follows a moment later.
void filedlg_pick_floppy(unsigned drive);
// The chosen image is attached at the next machine reset.
void filedlg_pick_hdd(unsigned unit);

}  // namespace mge
