// What a fuzzed guest does: operations shaped like those of real drivers, with values from the input.

#pragma once

#include "fuzz/input.h"
#include "fuzz/program.h"

namespace mge::fuzz {

// Operations of one topic come together, since it takes several to bring a device into a rare state.
enum class Topic : u8 { Screen, Drawing, Lio, Fm, Pcm, Midi, Floppy, HardDisk, Devices, Bios, Code };
constexpr unsigned kTopicCount = 11;

// What real software does first: turns the unit on, so that the rest has an effect.
void add_opening(Program& program, Topic topic, Input& input);
void add_operation(Program& program, Topic topic, Input& input);

}  // namespace mge::fuzz
