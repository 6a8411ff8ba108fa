// FAT12 volumes as DOS lays them out: an empty one for a guest to write on, and the files of one, for tests
// that check what a guest wrote.

#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "support/files.h"

namespace mge::test {

// An empty volume of `sectors` logical sectors, with one sector a cluster, two FATs and 64 root entries.
// `hidden` is where it begins on its disk, in the same sectors.
Bytes fat12_empty_volume(u16 sector_size, u16 sectors, u32 hidden);

// A file of the root directory, by its name as DIR shows it ("T.TXT"). None when the image has no such
// file or does not hold together.
std::optional<Bytes> fat12_root_file(std::span<const u8> image, std::string_view name);

}  // namespace mge::test
