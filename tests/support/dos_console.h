// The real DOS in ../shared/guests, and its console as a user sees it and types at it.

#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"
#include "support/rig.h"

namespace mge::test {

// Where the DOS's system floppy would be. A test that boots it skips itself when it is missing.
std::filesystem::path freedos_image();

// The text screen, a line for each row without its trailing blanks. A cell that is not ASCII reads as '?'.
std::vector<std::string> screen_lines();
std::string screen_text();

// The prompt stands on the last line that holds anything, with nothing typed after it.
bool at_prompt();

// What the screen shows below the command line, up to the next prompt.
std::string answer_to(std::string_view command);

// A key by its place on a Japanese keyboard, with SHIFT or without.
struct KeyStroke {
    u8 virtual_key;
    bool shift;
};

// The keys that type `line`, Return last.
std::vector<KeyStroke> strokes_for(std::string_view line);

// Each key is held for kFramesDown frames, and the next goes down kFramesUp frames after it came up.
constexpr int kFramesDown = 2;
constexpr int kFramesUp = 2;
constexpr int kFramesPerStroke = kFramesDown + kFramesUp;

// The halves of a stroke, for a test that runs the frames itself.
void stroke_down(Rig& rig, KeyStroke stroke);
void stroke_up(Rig& rig, KeyStroke stroke);

void press(Rig& rig, KeyStroke stroke);
void type_line(Rig& rig, std::string_view line);

}  // namespace mge::test
