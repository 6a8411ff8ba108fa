/*
 * Moves whole files between the host's disk and byte vectors, so that tests can lay out input and
 * inspect output. The text functions and TempDir::put go through the byte versions. An unreadable
 * file reads as empty, but a missing guest program or a temporary folder that cannot be made
 * aborts the test process.
 */
#include "support/files.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "base/encoding.h"

namespace mge::test {

namespace fs = std::filesystem;

Bytes read_file(const fs::path& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    // On error file_size returns the largest value of its type, which must not become the vector's
    // length.
    Bytes data(error ? 0 : size);
    std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(data.data()), std::ssize(data));
    return data;
}

std::string read_text(const fs::path& path) {
    const Bytes data = read_file(path);
    return {data.begin(), data.end()};
}

void write_file(const fs::path& path, std::span<const u8> data) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::ssize(data));
}

void write_text(const fs::path& path, std::string_view text) {
    write_file(path, bytes_of_text(text));
}

std::string internal_path(const fs::path& path) {
    return str_from_utf8(path.string());
}

Bytes guest_program(std::string_view name) {
    const fs::path path = fs::path(MGE_BUILD_DIR) / "guest" / (std::string(name) + ".bin");
    Bytes code = read_file(path);
    if (code.empty()) {
        std::fprintf(stderr, "no guest program at %s\n", path.c_str());
        std::abort();
    }
    return code;
}

TempDir::TempDir() {
    // mkdtemp overwrites the six X in place, so the pattern must be a writable string.
    std::string pattern = fs::temp_directory_path() / "marigold-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    // Given an error code, remove_all reports a failure there instead of throwing out of the
    // destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string TempDir::put(std::string_view name, std::span<const u8> data) const {
    write_file(path_ / name, data);
    return internal_path(path_ / name);
}

std::string TempDir::put(std::string_view name, std::string_view text) const {
    return put(name, bytes_of_text(text));
}

}  // namespace mge::test
