#include "support/state_image.h"

#include <algorithm>
#include <cstdlib>

#include "support/disk_images.h"

namespace mge::test {

namespace {

// The file: a header, then each section behind a header of its own, its data padded to the next 16 bytes.
// A section's header holds its name, a 16-bit version (0 in every section, and so not kept here) and the
// size of its data.
constexpr std::size_t kFileHeaderSize = 48;
constexpr std::size_t kSectionNameSize = 10;
constexpr std::size_t kSectionSizeField = 12;
constexpr std::size_t kSectionHeaderSize = 16;

std::size_t padded(std::size_t size) {
    return (size + 15) / 16 * 16;
}

void append_field(Bytes& file, std::string_view text, std::size_t size) {
    file.insert(file.end(), text.begin(), text.end());
    file.resize(file.size() + size - text.size());
}

void append_word(Bytes& file, u32 word) {
    file.resize(file.size() + sizeof word);
    store_le<u32>(&file[file.size() - sizeof word], word);
}

}  // namespace

StateImage::StateImage(const Bytes& file) {
    for (std::size_t at = kFileHeaderSize; at + kSectionHeaderSize <= file.size();
         at += kSectionHeaderSize + padded(sections.back().data.size())) {
        const u8* const name = &file[at];
        const std::size_t data = at + kSectionHeaderSize;
        sections.push_back({std::string(name, std::find(name, name + kSectionNameSize, 0)),
                            slice(file, data, load_le<u32>(&file[at + kSectionSizeField])), data});
    }
}

std::vector<StateImage::Section>::iterator StateImage::find(std::string_view name) {
    const auto section = std::ranges::find(sections, name, &Section::name);
    if (section == sections.end()) {
        std::abort();
    }
    return section;
}

Bytes StateImage::bytes() const {
    Bytes file;
    append_field(file, "Marigold Engine", 16);
    append_field(file, "create by MGE.EXE", 28);
    append_word(file, 0x32A);
    for (const Section& section : sections) {
        append_field(file, section.name, kSectionSizeField);  // the version with it
        append_word(file, section.data.size());
        file.insert(file.end(), section.data.begin(), section.data.end());
        file.resize(padded(file.size()));
    }
    return file;
}

}  // namespace mge::test
