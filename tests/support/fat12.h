// FAT12 volumes as DOS lays them out: an empty one for a guest to write on, the files of one, for tests that
// check what a guest wrote, and a file added to one, for a program of a test's own.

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

// Puts a file into the root directory, in the first free clusters, as DOS would have written it: for a test
// that brings its own program to a DOS. False, with the image as it was, when the volume has no room for it.
bool fat12_add_root_file(Bytes& image, std::string_view name, std::span<const u8> contents);

}  // namespace mge::test
