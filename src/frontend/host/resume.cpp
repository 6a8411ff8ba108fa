// Saving the machine at exit and offering it again at the next start.

#include "frontend/host/resume.h"

#include <algorithm>
#include <string>

#include "base/host_file.h"
#include "base/path.h"
#include "devices/key_state.h"
#include "frontend/host/shell.h"
#include "machine/machine.h"
#include "machine/statefile/state_file.h"

namespace mge {

namespace {

constexpr std::size_t kReportSize = 1024;

MessageBoxAnswer report_failure(std::string_view caption) {
    msgbox_show("Couldn't restart", caption, kMsgBoxOk | kMsgBoxError);
    return MessageBoxAnswer::No;
}

// Leaving the question without an answer (its close box, F11) keeps the fresh machine, as No does; only
// Cancel ends the program. Told to end while it asks, the program ends as by Cancel all the same: the
// fresh machine has not run, and saving it at the exit would put it in place of the one the user kept.
// The report has a line for each disk. Where the blank lines would push the question out of the box, they
// give way.
MessageBoxAnswer ask_about_conflict(std::string_view report, std::string_view caption) {
    constexpr std::size_t kLinesBesideReport = 4;  // the title and the question, each behind a blank line
    const bool spaced = std::ranges::count(report, '\n') + kLinesBesideReport <= kMsgBoxMaxLines;
    const std::string text = spaced ? "Conflict!\n\n" + std::string(report) + "\nContinue?"
                                    : "Conflict!\n" + std::string(report) + "Continue?";
    const MessageBoxAnswer answer = msgbox_show(text, caption, kMsgBoxYesNoCancel | kMsgBoxQuestion);
    if (answer != MessageBoxAnswer::Dismissed) {
        return answer;
    }
    return app_is_running() ? MessageBoxAnswer::No : MessageBoxAnswer::Cancel;
}

// A reset alone would keep the inserted disks, extended memory, the user's glyphs and the locked keys.
void discard_half_loaded_machine() {
    machine_destroy();
    keys_init();
    machine_create();
    machine_reset();
}

}  // namespace

Path app_resume_path(std::string_view extension) {
    Path path = app_program_path;
    path_cut_extension(path);
    path.append(".");
    path.append(extension);
    return path;
}

// What a failed save leaves is deleted, but a read-only file is one that the save could not touch: the user
// keeps it to resume from.
bool app_save_resume(std::string_view extension) {
    const Path path = app_resume_path(extension);
    const bool saved = snap_save(path);
    if (!saved && (hf_get_attributes(path) & kFileReadOnly) == 0) {
        hf_delete(path);
    }
    return saved;
}

void app_delete_resume(std::string_view extension) {
    hf_delete(app_resume_path(extension));
}

MessageBoxAnswer app_load_resume(std::string_view extension, std::string_view caption,
                                 OnConflict on_conflict) {
    const Path path = app_resume_path(extension);
    FixedText<kReportSize> report;
    const SnapResult found = snap_check(path, report.bytes);
    if ((found & ~kSnapImageChanged) != 0) {
        return report_failure(caption);
    }
    if (found == kSnapImageChanged && on_conflict == OnConflict::Ask) {
        if (const MessageBoxAnswer answer = ask_about_conflict(report, caption);
            answer != MessageBoxAnswer::Yes) {
            return answer;
        }
    }
    if (snap_load(path) != kSnapOk) {
        discard_half_loaded_machine();
        return report_failure(caption);
    }
    return MessageBoxAnswer::Yes;
}

}  // namespace mge
