// The MPU-98II MIDI interface.

#pragma once

namespace mge {

void mpu_init();
void mpu_close();
void mpu_reset();
void mpu_bind();
// Once a frame: queues what the back end has received.
void mpu_poll_input();
// Silences the back end.
void mpu_reset_device();

}  // namespace mge
