// The processor and memory without the rest of the machine, run one slice at a time.

#pragma once

#include <span>

#include "base/types.h"

namespace mge::test {

constexpr u16 kBareSegment = 0x1000;
constexpr u32 kBareCodeBase = kBareSegment * 16;
constexpr u16 kBareStackTop = 0x8000;
constexpr u16 kBareHandlerSegment = 0x0200;

// Clears everything and puts `code`, followed by HLT, at kBareSegment:0000 with the processor on it and
// every segment register there. Vector n leads to a HLT at kBareHandlerSegment:n.
void start_bare_cpu(std::span<const u8> code);

// Runs one slice of this length, and returns the clocks that have passed in it.
s32 run_slice(s32 clocks);

}  // namespace mge::test
