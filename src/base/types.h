// The integer types of the emulated machine, and little-endian access to bytes.

#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>

namespace mge {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using s8 = std::int8_t;
using s16 = std::int16_t;
using s32 = std::int32_t;
using s64 = std::int64_t;

static_assert(std::endian::native == std::endian::little,
              "guest memory, disk headers and saved records are used as they lie");

constexpr u8 low_byte(u32 word) {
    return static_cast<u8>(word);
}

constexpr u8 high_byte(u32 word) {
    return static_cast<u8>(word >> 8);
}

constexpr u16 make_word(u8 low, u8 high) {
    return static_cast<u16>(low | high << 8);
}

// Reads or writes a little-endian value at any alignment.
template <typename T>
T load_le(const u8* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <typename T>
void store_le(u8* at, std::type_identity_t<T> value) {
    std::memcpy(at, &value, sizeof value);
}

// A plain record as the bytes that a file holds of it.
template <typename T>
auto bytes_of(T& record) {
    static_assert(std::is_trivially_copyable_v<T>);
    using Byte = std::conditional_t<std::is_const_v<T>, const u8, u8>;
    return std::span<Byte>(reinterpret_cast<Byte*>(&record), sizeof record);
}

inline std::span<const u8> bytes_of_text(std::string_view text) {
    return {reinterpret_cast<const u8*>(text.data()), text.size()};
}

// Four characters as the word that holds them in file order.
constexpr u32 four_cc(std::string_view tag) {
    return u32{make_word(tag[0], tag[1])} | u32{make_word(tag[2], tag[3])} << 16;
}

}  // namespace mge
