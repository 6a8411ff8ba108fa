// A fuzzer's input, read as a series of choices. Any bytes make sense, and behind their end all are 0, so
// the first of every set of alternatives is the ordinary one.

#pragma once

#include <initializer_list>
#include <iterator>
#include <span>

#include "base/types.h"
#include "support/files.h"

namespace mge::fuzz {

using test::Bytes;

// The same for the same seed.
Bytes noise(std::size_t size, u32 seed = 0);

class Input {
public:
    explicit Input(std::span<const u8> bytes) : rest_(bytes) {}

    [[nodiscard]] bool empty() const { return rest_.empty(); }

    u8 byte();
    u16 word();
    u32 dword();
    Bytes bytes(std::size_t count);
    u32 below(std::size_t limit);
    bool one_in(u32 cases) { return below(cases) == cases - 1; }

    // Any value, but mostly a small one or one at an edge.
    u8 small();
    u16 number();
    u32 size();

    template <typename Range>
    auto pick(const Range& choices) {
        return std::data(choices)[below(std::size(choices))];
    }
    template <typename T>
    T pick(std::initializer_list<T> choices) {
        return choices.begin()[below(choices.size())];
    }

private:
    std::span<const u8> rest_;
};

}  // namespace mge::fuzz
