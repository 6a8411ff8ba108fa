// The boards built round an OPN or OPNA chip. A reset reads the jumpers and loads the ROM; a bind rebuilds
// the generators from the register images, registers them with the stream and attaches the ports.

#pragma once

namespace mge {

// PC-9801-26K: one OPN.
void b26_reset();
void b26_bind();

// PC-9801-86: an OPNA that starts out as an OPN, and the PCM unit. It may be fitted with ADPCM memory.
void b86_reset();
void b86_bind();
void b86_bind_adpcm();

// Both of those in one machine.
void b2686_reset();
void b2686_bind();

// PC-9801-118: the 86's FM side, and a codec.
void b118_reset();
void b118_bind();

// Speak board: an OPNA with ADPCM memory. The Spark board adds the FM section of a second one.
void bspb_reset_speak();
void bspb_bind_speak();
void bspb_reset_spark();
void bspb_bind_spark();

}  // namespace mge
