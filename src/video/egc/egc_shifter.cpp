// The EGC's bit shifter, written once over the direction of the transfer. An ascending transfer runs from
// bit 7 to bit 0 and up through memory; a descending one is its mirror image.

#include "video/egc/egc_shifter.h"

#include <algorithm>

namespace mge {
namespace {

constexpr u16 kShiftAddressMask = 0x0F;
constexpr unsigned kShiftDestinationShift = 4;
constexpr u16 kLengthMask = 0x0FFF;

// EgcState::variant: the direction, plus how the destination's bit lies to the source's within a byte.
constexpr u32 kVariantDescending = 1;
constexpr u32 kVariantDestinationLater = 2;
constexpr u32 kVariantDestinationEarlier = 4;
constexpr u32 kVariantCount = 6;

// With more than this pending, the queues are full and take nothing.
constexpr u32 kFullQueueBits = 16;

// A queue never holds more than four live bytes, so the four of them travel through one buffer, four bytes
// apart. The longest transfer fits; the buffer is a ring for the guest that mixes bytes and words.
constexpr u32 kBufferSize = sizeof(EgcState::buffer);
constexpr u32 kQueueSpacing = 4;
// A descending transfer runs down from here: the longest, with the bytes that its source passes over, ends
// before it wraps, as an ascending one does from 0.
constexpr u32 kDescendingStart = 0x203;

// Each direction's value is its step through the buffer.
enum Direction : int { kAscending = 1, kDescending = -1 };

constexpr u32 stepped(u32 position, int distance) {
    const u32 sum = position + (distance < 0 ? kBufferSize + distance : distance);
    return sum < kBufferSize ? sum : sum - kBufferSize;
}

u8& queued(u32 position, unsigned plane) {
    return egc.buffer[stepped(position, static_cast<int>(plane * kQueueSpacing))];
}

u8& half_of(u16& word, unsigned half) {
    return bytes_of(word)[half];
}

void enqueue(u32 position, PlaneWords source, unsigned half) {
    for (unsigned plane = 0; plane < kPlaneCount; ++plane) {
        queued(position, plane) = half_of(source[plane], half);
    }
}

// Books `bytes` that were put at the input position, less the bits that the source's address passes over.
template <Direction Way>
void accept(int bytes) {
    if (egc.bits_pending > kFullQueueBits) {
        return;
    }
    const u32 bits = 8 * bytes;
    const u32 skipped = std::min<u32>(egc.source_skip, bits);
    // Bits that the source address passes over never reach the destination, so a byte passed over whole is
    // passed over at the output too, in a byte access as in a word one. Were the output to stay where it is,
    // as it plainly would for a byte access that books no bits, that byte would come out first.
    if (skipped >= 8) {
        egc.output_position = stepped(egc.output_position, Way);
    }
    egc.source_skip -= skipped;
    egc.bits_pending += bits - skipped;
    egc.input_position = stepped(egc.input_position, Way * bytes);
}

// Takes the pending bits that an access of this width delivers; false when they are not all there yet.
// A byte access cannot pass over more than a byte, and so waits for ever for such a destination.
bool take_pending(u32 width) {
    if (egc.destination_skip > width || egc.bits_pending < width - egc.destination_skip) {
        return false;
    }
    egc.bits_pending -= width - egc.destination_skip;
    return true;
}

// `count` bits of a byte, after `skip` others in the order of the transfer.
template <Direction Way>
constexpr u8 bit_run(u32 skip, u32 count) {
    const u32 ones = (1U << count) - 1;
    return low_byte(Way == kAscending ? ones << (8 - skip - count) : ones << skip);
}

// The byte that begins `skip` bits into `first` and goes on in `second`.
template <Direction Way>
constexpr u8 straddle(u8 first, u8 second, u32 skip) {
    return low_byte(Way == kAscending ? make_word(second, first) >> (8 - skip)
                                      : make_word(first, second) >> skip);
}

template <Direction Way>
void deliver(unsigned half) {
    const u32 skip = egc.destination_skip;
    if (skip >= 8) {
        egc.destination_skip -= 8;
        half_of(egc.source_mask, half) = 0;
        return;
    }
    const u32 count = std::min(8 - skip, egc.bits_remaining);
    half_of(egc.source_mask, half) = bit_run<Way>(skip, count);
    egc.bits_remaining -= count;
    egc.destination_skip = 0;

    // Bits that lie alike in the source's bytes and the destination's need no shift; shift_a is then what an
    // earlier transfer left.
    const u32 shift = egc.variant < kVariantDestinationLater ? 0 : egc.shift_a;
    const u32 here = egc.output_position;
    // A destination that begins later than the source fills its first byte without finishing a source byte.
    if (skip != 0 && (egc.variant & kVariantDestinationLater) != 0) {
        for (unsigned plane = 0; plane < kPlaneCount; ++plane) {
            half_of(egc.output[plane], half) = straddle<Way>(0, queued(here, plane), shift);
        }
        return;
    }
    const u32 next = stepped(here, Way);
    for (unsigned plane = 0; plane < kPlaneCount; ++plane) {
        half_of(egc.output[plane], half) = straddle<Way>(queued(here, plane), queued(next, plane), shift);
    }
    egc.output_position = next;
}

template <Direction Way>
void shift_byte(const PlaneWords& source, unsigned half) {
    // Full queues take nothing: written all the same, the bytes would land on the next plane's queue.
    if (egc.bits_pending <= kFullQueueBits) {
        enqueue(egc.input_position, source, half);
    }
    accept<Way>(1);
    if (!take_pending(8)) {
        half_of(egc.source_mask, half) = 0;
        return;
    }
    deliver<Way>(half);
    if (egc.bits_remaining == 0) {
        egc_shifter_restart();
    }
}

template <Direction Way>
void shift_word(const PlaneWords& source) {
    constexpr unsigned kFirstHalf = Way == kAscending ? 0 : 1;
    constexpr unsigned kSecondHalf = 1 - kFirstHalf;
    if (egc.bits_pending <= kFullQueueBits) {
        enqueue(egc.input_position, source, kFirstHalf);
        enqueue(stepped(egc.input_position, Way), source, kSecondHalf);
    }
    accept<Way>(2);
    egc.source_mask = 0;
    if (!take_pending(16)) {
        return;
    }
    deliver<Way>(kFirstHalf);
    if (egc.bits_remaining != 0) {
        deliver<Way>(kSecondHalf);
    }
    if (egc.bits_remaining == 0) {
        egc_shifter_restart();
    }
}

bool is_descending() {
    return (egc.variant & kVariantDescending) != 0;
}

}  // namespace

bool is_loadable(const EgcState& state) {
    return state.variant < kVariantCount && state.bits_remaining >= 1 &&
           state.bits_remaining <= kLengthMask + 1U && state.bits_pending <= kFullQueueBits + 16 &&
           state.input_position < kBufferSize && state.output_position < kBufferSize &&
           state.source_skip <= kShiftAddressMask && state.destination_skip <= kShiftAddressMask &&
           state.shift_a <= 8 && state.shift_b <= 8;
}

void egc_shifter_restart() {
    egc.bits_remaining = (egc.length & kLengthMask) + 1;
    egc.bits_pending = 0;
    egc.source_skip = egc.shift & kShiftAddressMask;
    egc.destination_skip = egc.shift >> kShiftDestinationShift & kShiftAddressMask;
    egc.variant = (egc.shift & kEgcShiftDescending) != 0 ? kVariantDescending : 0;
    egc.input_position = egc.output_position = is_descending() ? kDescendingStart : 0;

    const int lead = egc.source_skip % 8 - egc.destination_skip % 8;
    if (lead != 0) {
        egc.variant += lead < 0 ? kVariantDestinationLater : kVariantDestinationEarlier;
        egc.shift_a = lead & 7;
        egc.shift_b = 8 - egc.shift_a;
    }
}

void egc_shift_byte(const PlaneWords& source, unsigned half) {
    if (is_descending()) {
        shift_byte<kDescending>(source, half);
    } else {
        shift_byte<kAscending>(source, half);
    }
}

void egc_shift_word(const PlaneWords& source) {
    if (is_descending()) {
        shift_word<kDescending>(source);
    } else {
        shift_word<kAscending>(source);
    }
}

}  // namespace mge
