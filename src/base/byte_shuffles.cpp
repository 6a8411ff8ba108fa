/*
 * Asks the processor for SSSE3 on the first call and remembers the answer.
 */
#include "base/byte_shuffles.h"

#if defined(MGE_HAS_BYTE_SHUFFLES)
namespace mge {

bool host_has_byte_shuffles() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return has;
}

}  // namespace mge
#endif
