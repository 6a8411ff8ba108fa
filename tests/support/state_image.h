// A state file taken apart into its sections, to be looked at, altered and put together again. It shares no
// code with the system's own reader and writer.

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/files.h"

namespace mge::test {

struct StateImage {
    struct Section {
        std::string name;
        Bytes data;
        std::size_t offset = 0;  // of the data in the file that was taken apart; its header is 16 before
    };

    explicit StateImage(const Bytes& file);

    // Both abort when there is no such section.
    Bytes& operator[](std::string_view name) { return find(name)->data; }
    std::vector<Section>::iterator find(std::string_view name);

    [[nodiscard]] Bytes bytes() const;

    std::vector<Section> sections;
};

}  // namespace mge::test
