#include "frontend/host/frame_batches.h"

#include <algorithm>

#include "core/scheduler/pacer.h"
#include "core/settings/config.h"
#include "machine/machine.h"
#include "platform/window.h"
#include "sound/stream/sound_stream.h"

namespace mge {

namespace {

// The longest automatic batch, and the backlog from which catching up is given up.
constexpr u32 kMaxAutoSkip = 12;

// What the main loop remembers from turn to turn. The window itself is the platform's.
struct AppWindow {
    u32 frames = 0;           // run in this batch
    bool waiting = false;     // the automatic pacer is ahead of real time
    u32 auto_skip_limit = 1;  // how long a batch may grow while it is behind
};

AppWindow batch;

void run_frame() {
    machine_run_frame(batch.frames == 0);
    ++batch.frames;
}

// Begins a new batch once `periods` frame periods have passed.
void app_wait_frames(u32 periods) {
    if (pace_get_count() >= periods) {
        pace_set_count(0);
        batch.frames = 0;
    } else {
        platform::wait_for_message(1);  // the pacer cannot move before the next tick
    }
}

void run_unpaced_fixed(u32 batch_size) {
    run_frame();
    if (batch.frames >= batch_size) {
        app_wait_frames(0);
    }
}

// Draws at most once in a frame period. The frames between are not counted: when pacing is switched on,
// it would wait for real time to catch up with them all.
void run_unpaced_automatic() {
    run_frame();
    batch.frames = 1;
    if (pace_get_count() != 0) {
        app_wait_frames(0);
    }
}

void run_paced_fixed(u32 batch_size) {
    if (batch.frames < batch_size) {
        run_frame();
    } else {
        app_wait_frames(batch_size);
    }
}

void run_paced_automatic() {
    if (batch.waiting) {
        app_wait_frames(batch.frames);
        batch.waiting = batch.frames != 0;
        return;
    }
    run_frame();
    const u32 due = pace_get_count();
    if (batch.frames > due) {
        batch.waiting = true;
        batch.auto_skip_limit = std::max(batch.auto_skip_limit - 1, 1U);
    } else if (batch.frames >= batch.auto_skip_limit) {
        batch.auto_skip_limit = std::min(batch.auto_skip_limit + 1, kMaxAutoSkip);
        if (due >= kMaxAutoSkip) {
            pace_reset();
        } else {
            pace_set_count(due - batch.frames);
        }
        batch.frames = 0;
    }
}

}  // namespace

void app_reset_batches() {
    batch = {};
}

void app_run_turn() {
    pace_set_trim(snd_pacing_trim());
    const u32 batch_size = host_config.skip_frames;
    if (host_config.no_wait && batch_size != 0) {
        run_unpaced_fixed(batch_size);
    } else if (host_config.no_wait) {
        run_unpaced_automatic();
    } else if (batch_size != 0) {
        run_paced_fixed(batch_size);
    } else {
        run_paced_automatic();
    }
}

}  // namespace mge
