// The three modeless dialogs. Each call returns at once, and the machine runs on behind the dialog. Nothing
// reaches the configuration before OK, and no dialog resets the machine.

#pragma once

namespace mge {

void about_open();
// Clock, model, sound output and resuming.
void cfgdlg_open();
// Palette effects, video chips and wait states.
void scrdlg_open();

}  // namespace mge
