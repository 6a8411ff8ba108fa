// The LZ format in which the built-in pictures are stored; tools/lz.py is the packer.
//
// A stream is a flag byte and the eight items that it announces (bit 7 first), over and over. A clear bit
// is one literal byte. A set bit is a big-endian word that copies earlier output: its low `length_bits`
// bits are the length - 1, the others the distance - 1. There is no end marker: the output's size is known.
// A stream that is cut short, or that reaches back before the start, leaves the rest of the output as it is.

#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "base/types.h"

namespace mge {

// `blob` is the output size (24 bits, little-endian), the length-bit count and the stream.
// Empty for a blob that is shorter than this header.
std::vector<u8> lz_unpack(std::span<const u8> blob);

std::vector<u8> lz_unpack_raw(unsigned length_bits, std::size_t size, std::span<const u8> stream);

// `packed` is the length-bit count and the stream. Fills the whole of `destination`.
void lz_unpack_into(std::span<u8> destination, std::span<const u8> packed);

}  // namespace mge
