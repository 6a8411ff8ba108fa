// Damage for state files. Scattered edits mostly get the file refused, and so try only the checks. What
// tries the devices is the worst record that the checks still let through.

#pragma once

#include "fuzz/operations.h"
#include "fuzz/samples.h"

namespace mge::fuzz {

// For scattered edits.
Sample state_sample(std::string name, Bytes file);

// Gives many fields of the records that such guests use extreme values, and keeps each that its section's
// reader accepts. Leaves the machine fit only to be reset.
void strain_sections(Bytes& file, Topic topic, Input& input);

}  // namespace mge::fuzz
