// Reads files out of a FAT12 disk image as DOS lays them out, for tests that check what a guest wrote.

#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "support/files.h"

namespace mge::test {

// A file of the root directory, by its name as DIR shows it ("T.TXT"). None when the image has no such
// file or does not hold together.
std::optional<Bytes> fat12_root_file(std::span<const u8> image, std::string_view name);

}  // namespace mge::test
