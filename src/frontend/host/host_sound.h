// The host's sound output. What the machine itself calls stands in core/host.h.

#pragma once

namespace mge {

void hostsnd_init();
// Frees the synthesizer's tone bank, which outlives the output.
void hostsnd_term();

}  // namespace mge
