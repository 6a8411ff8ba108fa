// The sample encodings of WAVE files, for wav_reader.cpp.

#pragma once

#include <span>

#include "sound/stream/wav_reader.h"

namespace mge {

// Checks the reader's description of its file against the encoding that the "fmt " chunk names, and gives it
// that encoding's block size and decoder.
bool wav_set_up_format(WavReader& reader, std::span<const u8> format_chunk);

}  // namespace mge
