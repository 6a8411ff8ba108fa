// The state file: the whole machine, saved between two frames so that a later start can go on from there.

#pragma once

#include <span>
#include <string_view>

#include "machine/statefile/snap_file.h"

namespace mge {

// A failure may leave part of a file, which is for the caller to delete.
bool snap_save(std::string_view path);

// Looks the file over and leaves the machine alone. With kSnapImageChanged, `report` has a line for each
// image concerned.
SnapResult snap_check(std::string_view path, std::span<char> report);

// Straight after a reset, which has provided the ROMs and fonts. Any result but kSnapOk may leave the
// machine half restored: it is then safe to reset or destroy, but not to run.
SnapResult snap_load(std::string_view path);

}  // namespace mge
