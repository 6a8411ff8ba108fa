// The decoder of the built-in pictures' LZ format.

#include "base/lz.h"

#include <algorithm>

namespace mge {

namespace {

constexpr std::size_t kBlobHeaderSize = 4;
constexpr unsigned kReferenceBits = 16;
constexpr unsigned kFirstFlag = 0x80;

void decode(std::span<u8> output, unsigned length_bits, std::span<const u8> stream) {
    // The cap keeps the shifts below within a 16-bit word. At 16 the whole word is the length, and
    // the distance is 1.
    length_bits = std::min(length_bits, kReferenceBits);
    std::size_t read = 0;
    std::size_t written = 0;
    unsigned flags = 0;
    unsigned flag = 0;
    while (written < output.size() && read < stream.size()) {
        // An empty mask means that the eight items are used up. After the new flag byte the loop
        // condition is tested again, as the stream may end right there.
        if (flag == 0) {
            flags = stream[read++];
            flag = kFirstFlag;
            continue;
        }
        const bool is_reference = (flags & flag) != 0;
        flag >>= 1;
        if (!is_reference) {
            output[written++] = stream[read++];
            continue;
        }
        if (stream.size() - read < 2) {
            return;
        }
        const unsigned word = make_word(stream[read + 1], stream[read]);
        read += 2;
        const std::size_t length = (word & ((1U << length_bits) - 1)) + 1;
        // With 4 length bits, the word 1234h gives length 5 and distance 292.
        const std::size_t distance = (word >> length_bits) + 1;
        if (distance > written) {
            return;
        }
        // Byte by byte: a reference that overlaps its own output repeats the pattern.
        for (const std::size_t end = std::min(written + length, output.size()); written < end; ++written) {
            // After A B, a distance of 2 and a length of 5 add A B A B A.
            output[written] = output[written - distance];
        }
    }
}

}  // namespace

std::vector<u8> lz_unpack(std::span<const u8> blob) {
    if (blob.size() < kBlobHeaderSize) {
        return {};
    }
    const std::size_t size = blob[0] | (std::size_t{blob[1]} << 8) | (std::size_t{blob[2]} << 16);
    return lz_unpack_raw(blob[3], size, blob.subspan(kBlobHeaderSize));
}

std::vector<u8> lz_unpack_raw(unsigned length_bits, std::size_t size, std::span<const u8> stream) {
    // Starts as zeros, so whatever a short stream does not reach stays zero.
    std::vector<u8> output(size);
    decode(output, length_bits, stream);
    return output;
}

void lz_unpack_into(std::span<u8> destination, std::span<const u8> packed) {
    // Without a count byte there is nothing to decode, and `destination` keeps its contents.
    if (!packed.empty()) {
        decode(destination, packed[0], packed.subspan(1));
    }
}

}  // namespace mge
