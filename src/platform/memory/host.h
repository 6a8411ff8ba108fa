// The controls of the in-memory back end, for tests and benchmarks. Its clock moves only when told to,
// or when the program sleeps or waits.

#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/window.h"

namespace mge::platform::memory {

void advance_clock(std::uint32_t milliseconds);
void set_local_time(const LocalTime& time);

// The screen of the next window.
void set_screen(int width, int height, PixelFormat format = PixelFormat::Rgb565, int bits_per_pixel = 16);

void post_message(const Message& message);

// Called whenever the program finds the queue empty: the way to script a main loop or a modal loop.
void on_idle(std::function<void()> script);

// How often the program has destroyed its window so far, to tell a window closed twice.
int windows_destroyed();

// "title: text" for each host message box so far.
const std::vector<std::string>& errors_shown();

}  // namespace mge::platform::memory
