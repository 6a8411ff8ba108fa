// Keeping the machine in step with real time. Frames run in batches, of which only the first is drawn.

#pragma once

namespace mge {

void app_reset_batches();

// One turn of the main loop: runs a frame, or waits a moment for real time to catch up, as "s_NOWAIT"
// and "SkpFrame" have it.
void app_run_turn();

}  // namespace mge
