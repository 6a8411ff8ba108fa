// The modal message box: up to seven lines of text, an icon and a row of buttons.

#pragma once

#include <cstddef>
#include <string_view>

#include "base/types.h"

namespace mge {

// What a message box shows of its text; the lines beyond are cut.
constexpr std::size_t kMsgBoxMaxLines = 7;

// The flags are a set of buttons and, optionally, an icon.
constexpr u32 kMsgBoxOk = 0x00;
constexpr u32 kMsgBoxOkCancel = 0x01;
constexpr u32 kMsgBoxAbortRetryIgnore = 0x02;
constexpr u32 kMsgBoxYesNoCancel = 0x03;
constexpr u32 kMsgBoxYesNo = 0x04;
constexpr u32 kMsgBoxRetryCancel = 0x05;

constexpr u32 kMsgBoxError = 0x10;
constexpr u32 kMsgBoxQuestion = 0x20;
constexpr u32 kMsgBoxWarning = 0x30;
constexpr u32 kMsgBoxInformation = 0x40;

// Dismissed: no button was pressed. The box was left by its close box, by F11 or by quitting, or could not
// be shown.
enum class MessageBoxAnswer { Dismissed, Ok, Cancel, Abort, Retry, Ignore, Yes, No };

// Both texts are internal text; a line feed starts a new line.
MessageBoxAnswer msgbox_show(std::string_view text, std::string_view caption, u32 flags);

}  // namespace mge
