// SDL's keys as the virtual keys of a Japanese keyboard.

#pragma once

#include <SDL.h>

#include <cstdint>

namespace mge::platform {

struct VirtualKey {
    std::uint8_t code = 0;  // 0 for a key that has none
    bool extended = false;
    bool operator==(const VirtualKey&) const = default;
};

VirtualKey virtual_key_of(const SDL_Keysym& key);

// False for the keys that toggle something at every press.
bool key_repeats(VirtualKey key);

}  // namespace mge::platform
