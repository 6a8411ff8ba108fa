// Real time.

#include "platform/clock.h"

#include <chrono>
#include <thread>

#include "platform/posix/local_time.h"

namespace mge::platform {

// Serves a steady millisecond count, a sleep and the local calendar time.
std::uint32_t tick_ms() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The cast keeps the low 32 bits, so the count wraps to 0 after about 49.7 days.
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void sleep_ms(std::uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

LocalTime local_time() {
    return to_local_time(std::time(nullptr));
}

}  // namespace mge::platform
