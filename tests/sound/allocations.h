// The sound tests and the benchmarks replace operator new with one that counts.

#pragma once

#include <cstddef>

namespace mge::test {

std::size_t allocations_of_this_thread();

}  // namespace mge::test
