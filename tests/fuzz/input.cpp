/*
 * Spends a fuzzer's bytes on values and choices. byte() takes one from the front of what is left
 * and the other readers are built on it, so the order of the calls decides what each byte means.
 * small, number and size first spend a byte whose top bits choose the kind of value. The mutator
 * at the end works on the raw input, before any of this.
 */
#include "fuzz/input.h"

#include <algorithm>
#include <random>

namespace mge::fuzz {

Bytes noise(std::size_t size, u32 seed) {
    Bytes bytes(size);
    std::ranges::generate(bytes, std::mt19937(seed));
    return bytes;
}

u8 Input::byte() {
    if (rest_.empty()) {
        return 0;
    }
    const u8 value = rest_.front();
    rest_ = rest_.subspan(1);
    return value;
}

u16 Input::word() {
    // Read in a statement of its own, as the order in which arguments are evaluated is not fixed.
    const u8 low = byte();
    return make_word(low, byte());
}

u32 Input::dword() {
    const u32 low = word();
    return low | u32{word()} << 16;
}

Bytes Input::bytes(std::size_t count) {
    Bytes result(count);
    std::ranges::generate(result, [this] { return byte(); });
    return result;
}

u32 Input::below(std::size_t limit) {
    // limit must not be 0. It also sets how many bytes are spent: one for 256, two for 257.
    return (limit <= 0x100 ? byte() : limit <= 0x10000 ? word() : dword()) % limit;
}

u8 Input::small() {
    const u8 choice = byte();
    switch (choice >> 5) {
        case 5:
            return choice & 0x1F;
        case 6:
            return 0xFF;
        case 7:
            return byte();
        default:
            return choice & 3;
    }
}

u16 Input::number() {
    const u8 choice = byte();
    const unsigned nudge = choice & 3;
    switch (choice >> 5) {
        case 0:
            return choice;
        case 1:
        case 2:
            return byte();
        case 3:
        case 4:
            return below(720);  // on or near the screen
        case 5:
            // For a shift of 8 this gives 254 to 257; for 16 it wraps to 65534, 65535, 0 and 1.
            return (1U << below(17)) + nudge - 2;
        case 6:
            return 0xFFFF - byte();
        default:
            return word();
    }
}

u32 Input::size() {
    const u8 choice = byte();
    const unsigned nudge = choice & 3;
    switch (choice >> 6) {
        case 0:
            return number();
        case 1:
            return (1U << below(32)) + nudge - 2;
        case 2:
            return pick({0U, 0x80000000U}) + nudge - 2;
        default:
            return dword();
    }
}

}  // namespace mge::fuzz

extern "C" std::size_t LLVMFuzzerMutate(mge::u8* data, std::size_t size, std::size_t max_size);

// Noise is a fair series of choices, and libFuzzer's own mutations bring it in only a byte at a time. So
// now and then the rest of an input, or all of it, is made afresh.
extern "C" std::size_t LLVMFuzzerCustomMutator(mge::u8* data, std::size_t size, std::size_t max_size,
                                               unsigned seed) {
    std::mt19937 random(seed);
    if (size > 1 && random() % 4 != 0) {
        return LLVMFuzzerMutate(data, size, max_size);
    }
    // At most max_size - 1 bytes are kept, so at least one is new, and total cannot exceed
    // max_size.
    const std::size_t kept = random() % 2 == 0 ? 0 : random() % (std::min(size, max_size - 1) + 1);
    const std::size_t total = kept + 1 + random() % (max_size - kept);
    std::generate(data + kept, data + total, [&random] { return static_cast<mge::u8>(random()); });
    return total;
}
