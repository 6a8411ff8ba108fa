// Files on the real file system, for tests to prepare and inspect. Names are the host's own (UTF-8).

#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"

namespace mge::test {

using Bytes = std::vector<u8>;

// Empty when the file cannot be read.
Bytes read_file(const std::filesystem::path& path);
std::string read_text(const std::filesystem::path& path);
// Both create the folders that lead to the file.
void write_file(const std::filesystem::path& path, std::span<const u8> data);
void write_text(const std::filesystem::path& path, std::string_view text);

// The characters as bytes of their own, for a file or a comparison (bytes_of_text only views them).
inline Bytes text_bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// A host path as the system under test names it.
std::string internal_path(const std::filesystem::path& path);

// tests/guest/<name>.asm as the build assembled it.
Bytes guest_program(std::string_view name);

// A new, empty folder that is removed with all it holds.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

    // Writes a file here and returns its name in internal text.
    std::string put(std::string_view name, std::span<const u8> data) const;
    std::string put(std::string_view name, std::string_view text) const;

private:
    std::filesystem::path path_;
};

}  // namespace mge::test
