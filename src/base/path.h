// File names in internal text. Both '\' and '/' separate folders.

#pragma once

#include <string_view>

#include "base/strings.h"

namespace mge {

// What follows the last '\', '/' or ':'.
std::string_view path_file_name(std::string_view path);
// What follows the last '.' of the file name; empty when there is none.
std::string_view path_extension(std::string_view path);

// The separator stays.
void path_cut_file_name(Path& path);
void path_cut_extension(Path& path);

// A root keeps its separator.
void path_remove_separator(Path& path);
// Leaves an empty path and a bare drive alone. False when there is no room for the separator.
bool path_add_separator(Path& path);

// `name` in `directory`. A result that does not fit would name another file, so it is empty instead,
// and nothing can be opened under it.
Path path_join(std::string_view directory, std::string_view name);

}  // namespace mge
