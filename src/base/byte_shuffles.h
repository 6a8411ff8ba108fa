// Byte shuffles: on an x86 processor that has them (SSSE3), one instruction looks up sixteen bytes in a table
// of sixteen. The few loops written for them are built for that processor alone and chosen when the host has
// it; everywhere else their plain form runs.

#pragma once

#if defined(__x86_64__)
#include <immintrin.h>

#define MGE_HAS_BYTE_SHUFFLES 1
#define MGE_WITH_BYTE_SHUFFLES __attribute__((target("ssse3")))

namespace mge {

bool host_has_byte_shuffles();

}  // namespace mge
#endif
