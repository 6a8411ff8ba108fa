// The fuzzers' host: files in memory and a plain font, linked in place of the POSIX ones. Whatever path a
// damaged file names, the engine has no way to a real file, and nothing outlasts an input.

#pragma once

#include <memory>
#include <string_view>

#include "support/files.h"

namespace mge::fuzz {

// A valid file is made once, and copied only when something writes to it.
using SharedBytes = std::shared_ptr<const test::Bytes>;

SharedBytes share(test::Bytes bytes);

// Removes every file.
void clear_files();
// From now on a write beyond this offset of any file fails, as on a full disk.
void limit_file_size(std::size_t bytes);

void put_file(std::string_view path, SharedBytes contents);
// Empty when there is none.
test::Bytes file_contents(std::string_view path);

}  // namespace mge::fuzz
