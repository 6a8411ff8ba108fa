// Damage for state files. Scattered edits mostly get the file refused, and so try only the checks. What
// tries the devices is the worst record that the checks still let through.

#pragma once

#include <optional>

#include "fuzz/operations.h"
#include "fuzz/samples.h"

namespace mge::fuzz {

// For scattered edits.
Sample state_sample(std::string name, Bytes file);

// Gives many fields of one section extreme values, and keeps each that the section's reader accepts. Leaves
// the machine fit only to be reset. Returns the topic of the guests that use that section's device.
std::optional<Topic> strain_a_section(Bytes& file, Input& input);

}  // namespace mge::fuzz
