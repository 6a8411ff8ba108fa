// A list that keeps its records in a chain of equal blocks, so that a record never moves and a
// pointer to it holds as long as the list. There is no removal.

#pragma once

#include <cstddef>
#include <iterator>
#include <list>
#include <utility>
#include <vector>

namespace mge {

template <typename Record>
struct ChunkList {
    std::size_t capacity = 16;  // records in a block
    std::list<std::vector<Record>> blocks;
};

template <typename Record>
ChunkList<Record> chunklist_create(std::size_t capacity) {
    return {capacity, {}};
}

// The list is empty afterwards and can be used again.
template <typename Record>
void chunklist_free(ChunkList<Record>& list) {
    list.blocks.clear();
}

template <typename Record>
Record& chunklist_append(ChunkList<Record>& list, std::type_identity_t<Record> source = {}) {
    if (list.blocks.empty() || list.blocks.back().size() >= list.capacity) {
        list.blocks.emplace_back().reserve(list.capacity);
    }
    return list.blocks.back().emplace_back(std::move(source));
}

// The earliest record that `matches`, or null.
template <typename Record, typename Predicate>
Record* chunklist_find(ChunkList<Record>& list, Predicate matches) {
    for (auto& block : list.blocks) {
        for (Record& record : block) {
            if (matches(record)) {
                return &record;
            }
        }
    }
    return nullptr;
}

template <typename Record, typename Visitor>
void chunklist_for_each(ChunkList<Record>& list, Visitor visit) {
    chunklist_find(list, [&](Record& record) {
        visit(record);
        return false;
    });
}

}  // namespace mge
