// The video's work for one frame: follows changes of timing and palette, has the layers redrawn where they
// changed and presents them.

#pragma once

namespace mge {

void render_update_screen();
// Has the next update follow the timing and draw every layer, the palette, the cursor and the user glyphs
// afresh: for a machine that a state file has replaced.
void render_request_full_update();

}  // namespace mge
