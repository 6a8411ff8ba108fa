// What each host key sends: a short list of key codes, which the user can change in "key.txt".

#pragma once

#include <span>
#include <string_view>

#include "base/types.h"

namespace mge {

// A host key is known by its position. Positions below 128 are the key codes themselves.
constexpr u8 kFirstLockingPosition = 128;  // the locking forms of the codes from SHIFT on
constexpr u8 kUserKey1Position = 144;
constexpr u8 kUserKey2Position = 145;

// The codes that a position presses, in order; none for a position that does not exist.
std::span<const u8> keys_definition(u8 position);

// Every key sends its own code, and the user keys nothing.
void keys_default_definitions();

// Applies the lines "target = key key ..." of a file, if it exists. Unknown names are passed over.
void keys_read_file(std::string_view path);

}  // namespace mge
