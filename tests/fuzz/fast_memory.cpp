// Two short cuts round AddressSanitizer's run-time library, which otherwise takes most of an input's time.
// Neither hides an overrun; but a big block that is used after its release is caught only until it is lent
// again.

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The library maps every big block afresh, and each of its pages then faults. These are used again
// instead, and are poisoned wherever they are not lent.
constexpr std::size_t kSmallestBig = 64 << 10;
constexpr std::size_t kLargestBig = 4 << 20;
constexpr std::size_t kGuard = 4096;

struct BigBlock {
    char* start = nullptr;
    std::size_t capacity = 0;
    bool lent = false;
};

thread_local std::array<BigBlock, 96> big_blocks;

void* lend_big_block(std::size_t size) {
    const std::size_t capacity = std::bit_ceil(size);
    for (BigBlock& block : big_blocks) {
        if (block.start == nullptr) {
            block = {static_cast<char*>(std::aligned_alloc(kGuard, capacity + 2 * kGuard)) + kGuard,
                     capacity};
            ASAN_POISON_MEMORY_REGION(block.start - kGuard, capacity + 2 * kGuard);
        }
        if (block.capacity == capacity && !block.lent) {
            block.lent = true;
            ASAN_UNPOISON_MEMORY_REGION(block.start, size);
            return block.start;
        }
    }
    return std::malloc(size);
}

}  // namespace

void* operator new(std::size_t size) {
    return size >= kSmallestBig && size <= kLargestBig ? lend_big_block(size) : std::malloc(size);
}

void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
    return operator new(size);
}

void operator delete(void* memory) noexcept {
    const bool may_be_big = reinterpret_cast<std::uintptr_t>(memory) % kGuard == 0;
    auto* const block =
        may_be_big ? std::ranges::find(big_blocks, memory, &BigBlock::start) : big_blocks.end();
    if (block == big_blocks.end() || !block->lent) {
        std::free(memory);
        return;
    }
    block->lent = false;
    ASAN_POISON_MEMORY_REGION(block->start, block->capacity);
}

void operator delete(void* memory, std::size_t /*size*/) noexcept {
    operator delete(memory);
}

// The library's memmove, which std::copy comes down to, goes byte by byte. Its memcpy does not.
extern "C" void* __real___asan_memmove(void* to, const void* from, std::size_t size);

extern "C" void* __wrap___asan_memmove(void* to, const void* from, std::size_t size) {
    const auto distance = reinterpret_cast<std::uintptr_t>(to) - reinterpret_cast<std::uintptr_t>(from);
    return size != 0 && std::min(distance, -distance) >= size ? std::memcpy(to, from, size)
                                                              : __real___asan_memmove(to, from, size);
}
