// Valid files of every kind that the engine reads, and the edits that damage them.

#pragma once

#include <string>
#include <vector>

#include "fuzz/input.h"
#include "fuzz/sealed_host.h"

namespace mge::fuzz {

// A header, a record or a word.
struct Region {
    std::size_t start;
    std::size_t size;
};

struct Sample {
    std::string name;  // in the program directory
    SharedBytes contents;
    std::vector<Region> regions{{0, 32}};  // where most edits land
    bool is_text = false;
};

using Samples = std::vector<Sample>;

Sample text_sample(std::string name, std::string_view text);

// All are made once.
const Samples& floppy_samples();
const Samples& hard_disk_samples();
const Samples& cd_samples();
const Samples& font_samples();
const Samples& wav_samples();
const Samples& patch_samples();
const Sample& tone_bank_sample();
const Sample& key_sample();

// Both put the file in the program directory and return its path.
std::string install(const Sample& sample);
std::string install_damaged(const Sample& sample, Input& input);

}  // namespace mge::fuzz
