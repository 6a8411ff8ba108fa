// The video's work for one frame: follows changes of timing and palette, has the layers redrawn where they
// changed and presents them.

#pragma once

namespace mge {

void render_update_screen();

}  // namespace mge
