// The configuration file in the program directory: one section with a key for each setting.

#pragma once

namespace mge {

// Keys that are missing leave their settings as they are.
void cfg_load();
// Writes every key. A file that cannot be written completely leaves the old one in place.
void cfg_save();

}  // namespace mge
