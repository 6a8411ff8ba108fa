#include "support/state_image.h"

#include <algorithm>
#include <cstdlib>

#include "support/disk_images.h"

namespace mge::test {

namespace {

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
    for (std::size_t at = 48; at + 16 <= file.size(); at += 16 + padded(sections.back().data.size())) {
        const u8* const name = &file[at];
        sections.push_back({std::string(name, std::find(name, name + 10, 0)),
                            slice(file, at + 16, load_le<u32>(&file[at + 12])), at + 16});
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
        append_field(file, section.name, 12);  // with the version
        append_word(file, section.data.size());
        file.insert(file.end(), section.data.begin(), section.data.end());
        file.resize(padded(file.size()));
    }
    return file;
}

}  // namespace mge::test
