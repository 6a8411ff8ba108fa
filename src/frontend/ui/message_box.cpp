// The message box: wraps its text, sizes a dialog around it and waits for the answer.

#include "frontend/ui/message_box.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "base/encoding.h"
#include "frontend/ui/dialog.h"

namespace mge {

namespace {

using enum MessageBoxAnswer;

// The whole layout is worked out before a dialog exists. msgbox_show turns the text and flags into
// a MessageBoxLayout, creates a dialog of that size and stays in the modal wait until it closes.
// The dialog calls back into msgbox_proc, which places the items from the same layout and writes
// the answer into it. That layout is a local of msgbox_show which the callback holds by reference,
// so the dialog must be closed before the function returns. Measuring needs the shared font, so
// ui_init has to come first.
constexpr u32 kButtonSetBits = 0x0F;
constexpr u32 kIconBits = 0xF0;  // the ImageId of the icon: kMsgBoxError is ImageId::Error, and so on
constexpr u32 kIconShift = 4;

constexpr MessageBoxAnswer kOk[] = {Ok};
constexpr MessageBoxAnswer kOkCancel[] = {Ok, Cancel};
constexpr MessageBoxAnswer kAbortRetryIgnore[] = {Abort, Retry, Ignore};
constexpr MessageBoxAnswer kYesNoCancel[] = {Yes, No, Cancel};
constexpr MessageBoxAnswer kYesNo[] = {Yes, No};
constexpr MessageBoxAnswer kRetryCancel[] = {Retry, Cancel};
constexpr std::array<std::span<const MessageBoxAnswer>, 6> kButtonSets{
    kOk, kOkCancel, kAbortRetryIgnore, kYesNoCancel, kYesNo, kRetryCancel};

// By answer, which is also the button's id.
constexpr std::array<std::string_view, 8> kButtonTexts{"",       "OK",   kCancelText, "中止",
                                                       "再試行", "無視", "はい",      "いいえ"};

constexpr std::size_t kMaxLines = kMsgBoxMaxLines + 1;  // the last one stays empty: there the text was cut
constexpr std::size_t kMaxLineBytes = 127;
constexpr s32 kMaxLineWidth = 489;

constexpr Point kTextOrigin{18, 11};
constexpr Point kIconOrigin{12, 11};
constexpr s32 kIconSize = 32;
constexpr s32 kIconColumn = 50;  // what the icon takes from the text
constexpr s32 kMarginsAroundText = 23;
constexpr s32 kMarginsAroundButtons = 19;
constexpr s32 kHeightBesideText = 56;

constexpr s32 kButtonWidth = 88;
constexpr s32 kButtonHeight = 21;
// The button's width of 88 and a gap of 7.
constexpr s32 kButtonPitch = 95;
constexpr s32 kButtonRowRise = 31;  // above the bottom

struct MessageBoxLayout {
    // Only a pressed button overwrites this, so a box that was closed otherwise, or never created,
    // answers Dismissed.
    MessageBoxAnswer answer = Dismissed;
    ImageId icon = ImageId::None;
    std::span<const MessageBoxAnswer> buttons;
    std::vector<std::string> lines;
    s32 line_height = 0;
    s32 width = 0;
    s32 height = 0;

    [[nodiscard]] bool has_icon() const { return icon != ImageId::None; }
    [[nodiscard]] s32 icon_column() const { return has_icon() ? kIconColumn : 0; }
    [[nodiscard]] s32 text_height() const { return static_cast<s32>(lines.size()) * line_height; }
    [[nodiscard]] s32 buttons_width() const { return static_cast<s32>(buttons.size()) * kButtonPitch; }
};

s32 width_of(std::string_view text) {
    return glyph_measure_text(ui_font(), text).width;
}

// Breaks at line feeds and wherever a line is full. A malformed character ends the text.
std::vector<std::string> wrap(std::string_view text, s32 max_width) {
    // Stays empty for an empty text; the first line is opened by the first printable character or
    // line feed.
    std::vector<std::string> lines;
    s32 line_width = 0;
    while (const std::size_t length = str_char_length(text)) {
        const std::string_view character = text.substr(0, length);
        text.remove_prefix(length);
        // The cast keeps bytes above 0x7F from comparing as negative. Control characters take no
        // room and are never stored; of them only the line feed has an effect.
        const bool printable = static_cast<u8>(character[0]) >= ' ';
        const s32 advance = printable ? width_of(character) : 0;
        const bool has_room = !lines.empty() && lines.back().size() + length <= kMaxLineBytes &&
                              line_width + advance <= max_width;
        // A printable character needs a new line when the current one is full or none exists yet,
        // while a line feed opens one regardless of room.
        if (printable ? !has_room : character == "\n") {
            lines.emplace_back();
            line_width = 0;
        }
        // Stopping before the character is stored keeps the eighth line empty. It still counts in
        // text_height, so a cut text leaves a blank line above the buttons.
        if (lines.size() == kMaxLines) {
            break;
        }
        if (printable) {
            lines.back() += character;
            line_width += advance;
        }
    }
    return lines;
}

MessageBoxLayout msgbox_layout(std::string_view text, u32 flags) {
    MessageBoxLayout box;
    const u32 button_set = flags & kButtonSetBits;
    // Values 6 to 15 fit the mask but have no entry in the table, so they get the OK button alone.
    box.buttons = kButtonSets[button_set < kButtonSets.size() ? button_set : kMsgBoxOk];
    box.icon = static_cast<ImageId>((flags & kIconBits) >> kIconShift);
    // The icon's column comes off the wrapping width: 489 without an icon, 439 with one.
    box.lines = wrap(text, kMaxLineWidth - box.icon_column());
    box.line_height = ui_font().size;

    s32 widest = 0;
    for (const std::string& line : box.lines) {
        widest = std::max(widest, width_of(line));
    }
    // The wider of text and button row decides. Three buttons need 3 * 95 + 19 = 304, so a short
    // text does not make the box narrower than that.
    box.width = std::max(box.icon_column() + widest + kMarginsAroundText,
                         box.buttons_width() + kMarginsAroundButtons);
    // The icon sets a minimum height: one line of 12 gives 12 + 56 = 68 without an icon, but 32 +
    // 56 = 88 with one.
    box.height = std::max(box.text_height(), box.has_icon() ? kIconSize : 0) + kHeightBesideText;
    return box;
}

void msgbox_create_items(const MessageBoxLayout& box) {
    Point pen = kTextOrigin + Point{box.icon_column(), 0};
    if (box.has_icon()) {
        dlg_add_item({ItemType::Icon, kNoId, box.icon, kIconOrigin.x, kIconOrigin.y, kIconSize, kIconSize});
        // Centres a text lower than the icon beside it: two lines of 12 move down by (32 - 24) / 2
        // = 4. A taller text starts at the usual height.
        pen.y += std::max(kIconSize - box.text_height(), 0) / 2;
    }
    for (const std::string_view line : box.lines) {
        dlg_add_item({ItemType::StaticText, kNoId, line, pen.x, pen.y, box.width - pen.x, box.line_height});
        pen.y += box.line_height;
    }

    // The last button has no gap after it, so pitch minus width is added back before halving. With
    // three buttons in a box of 304, x is (304 - 285 + 7) / 2 = 13, and 13 remain on the right as
    // well.
    s32 x = (box.width - box.buttons_width() + kButtonPitch - kButtonWidth) >> 1;
    for (const MessageBoxAnswer answer : box.buttons) {
        const auto id = static_cast<ItemId>(answer);
        const std::string text = str_from_utf8(kButtonTexts[id]);
        dlg_add_item(
            {ItemType::Button, id, text, x, box.height - kButtonRowRise, kButtonWidth, kButtonHeight});
        x += kButtonPitch;
    }
}

void msgbox_proc(MessageBoxLayout& box, const DialogEvent& event) {
    switch (event.code) {
        case DialogCode::Initialise:
            msgbox_create_items(box);
            break;
        case DialogCode::Command:
            // The answer is stored before closing, because closing destroys the dialog and ends
            // the modal wait that leads to its being returned.
            box.answer = static_cast<MessageBoxAnswer>(event.id);
            ui_close_overlay();
            break;
        case DialogCode::CloseRequest:
            ui_close_overlay();
            break;
        case DialogCode::Destroy:
            break;
    }
}

}  // namespace

MessageBoxAnswer msgbox_show(std::string_view text, std::string_view caption, u32 flags) {
    MessageBoxLayout box = msgbox_layout(text, flags);
    if (dlg_create(box.width, box.height, caption,
                   [&](const DialogEvent& event) { msgbox_proc(box, event); })) {
        ui_run_modal();
    }
    return box.answer;
}

}  // namespace mge
