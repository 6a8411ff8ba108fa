// The file selector: one folder at a time, its subfolders first and then the files that the filter admits.

#include "frontend/dialogs/file_selector.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/host_file.h"
#include "core/host.h"
#include "core/settings/config.h"
#include "frontend/dialogs/form.h"
#include "storage/disk_binding.h"
#include "storage/floppy_drive.h"

namespace mge {

namespace {

using namespace form;
using enum ItemType;

// The ids run on from 9, so the list is 11 and the file-name box 12. OK and Cancel are not among
// them, as their ids come with the toolkit.
enum : ItemId { kIdFolderName = 9, kIdParentFolder, kIdList, kIdFileName, kIdFileType };

// The file-name box is written but never read back. What Open takes is the selected row of the
// list, so the two have to be kept in step.
constexpr DialogItemTemplate kItems[] = {
    {StaticText, kNoId, "ファイルの場所", 12, 10, 102, 13},  // look in
    {TextBox, kIdFolderName, {}, 114, 7, 219, 18},
    {Button, kIdParentFolder, {}, 348, 7, 18, 18},
    {ListBox, kIdList, {}, 7, 30, 481, 128},
    {StaticText, kNoId, "ファイル名", 12, 168, 104, 13},  // file name
    {TextBox, kIdFileName, {}, 116, 165, 268, 18},
    {StaticText, kNoId, "ファイルの種類", 12, 192, 104, 13},  // file type
    {TextBox, kIdFileType, {}, 116, 189, 268, 18},
    {Button, kIdOk, "開く", 397, 165, 88, 23},  // open
    {Button, kIdCancel, kCancelText, 397, 192, 88, 23},
};

constexpr std::string_view kAllSupported = "All supported files";
// Without dots and in any case, since admits compares them with path_extension and ignores case.
constexpr std::string_view kFloppyExtensions[] = {"d88", "88d", "d98", "98d", "fdi",
                                                  "xdf", "hdm", "dup", "2hd", "tfd"};
constexpr std::string_view kHardDiskExtensions[] = {"thd", "nhd", "hdi"};
// A FileFilter holds only views and a span. The strings and arrays behind it must outlive the
// dialog, which these do by being static.
constexpr FileFilter kFloppyFilter{"Select floppy image", kAllSupported, kFloppyExtensions};
constexpr FileFilter kHardDiskFilter{"Select HDD image", kAllSupported, kHardDiskExtensions};

struct FileEntry {
    bool is_folder;
    std::string name;
};

// The state of one run of the dialog. It lives on the stack of filedlg_run, and every handler gets
// it by reference.
struct FileSelector {
    FileFilter filter;
    Path start;
    Path folder;
    std::vector<FileEntry> entries;  // as the list box has them
    // Set only when a file is opened, so it stays empty after Cancel.
    std::optional<Path> chosen;
};

// What follows the last separator. Unlike path_file_name, it takes a ':' for part of the name.
std::string_view last_name(std::string_view path) {
    // Searches backwards, so "disks/a.d88" gives "a.d88", and a path that ends in a separator
    // gives an empty name.
    for (std::size_t end = path.size(); end > 0; --end) {
        const char c = path[end - 1];
        // In a double-byte character the second byte can have the value of a backslash. Cutting
        // there would split the character.
        if ((c == '/' || c == '\\') && !str_is_trail_byte(path, end - 1)) {
            return path.substr(end);
        }
    }
    return path;
}

// A root is its own. A bare name has none to show, and leads to the program's folder. Above a "." or a ".."
// lies one more "..".
Path containing_folder(std::string_view path) {
    Path folder;
    // Cutting off the last name would not lead upwards here: "a/.." would become "a", which lies
    // below it, and "a/." would become the same folder again.
    if (const std::string_view name = last_name(path); name == "." || name == "..") {
        folder = path_join(path, "..");
        if (folder.empty()) {
            folder.assign(path);  // no room for one more: it stays where it is
        }
        return folder;
    }
    folder.assign(path.substr(0, path.size() - last_name(path).size()));
    // Both a bare file name and an empty path end up here.
    if (folder.empty()) {
        folder = hf_program_path("");
    }
    // With the separator left on, last_name would find nothing in "a/b/", and the next step up
    // would cut nothing off and stay in the same folder.
    path_remove_separator(folder);
    return folder;
}

bool admits(const FileFilter& filter, std::string_view name) {
    const auto matches = [&](std::string_view wanted) {
        return str_equal_nocase(path_extension(name), wanted);
    };
    return filter.extensions.empty() || std::ranges::any_of(filter.extensions, matches);
}

std::vector<FileEntry> read_folder(std::string_view folder, const FileFilter& filter) {
    std::vector<FileEntry> entries;
    HostFileInfo info{};
    HostListing listing = hf_list_first(folder, info);
    // hf_list_first already fills in the first entry, so the body runs before the next one is
    // fetched. A null listing skips the loop and gives an empty list.
    for (bool found = listing != nullptr; found; found = hf_list_next(listing, info)) {
        const bool is_folder = (info.attributes & kFileDirectory) != 0;
        // Folders pass whatever the filter says, or there would be no way down to the files inside
        // them.
        if (is_folder || admits(filter, info.name)) {
            entries.push_back({is_folder, std::string(info.name.view())});
        }
    }
    hf_list_close(listing);

    // If the kinds differ, the folder goes first; otherwise the names decide, without regard to
    // case. Names that differ only in case keep the order of the listing.
    std::ranges::stable_sort(entries, [](const FileEntry& a, const FileEntry& b) {
        return a.is_folder != b.is_folder ? a.is_folder : str_compare_nocase(a.name, b.name) < 0;
    });
    return entries;
}

// Replaces the entries and the rows of the list box together. Row n must be entries[n], because
// selected_entry uses the row as an index.
void show_folder(FileSelector& selector, const Path& folder) {
    selector.folder = folder;
    selector.entries = read_folder(folder, selector.filter);

    const std::string_view name = last_name(folder);
    // A root has nothing after its last separator, so it is shown as the whole path.
    set_text(kIdFolderName, name.empty() ? folder.view() : name);
    // The old name belonged to the folder that was left. A caller that wants a name shown has to
    // set it after this call.
    set_text(kIdFileName, "");
    dlg_send_item(DLGMSG_RESET_LIST, kIdList);
    for (s32 row = 0; const FileEntry& entry : selector.entries) {
        // Each row is added empty, then gets its picture and text by number, counted from 0 like
        // the entries.
        dlg_send_item(DLGMSG_ADD_STRING, kIdList, "");
        dlg_send_item(DLGMSG_SET_ROW, kIdList,
                      {row++, entry.is_folder ? ImageId::Folder : ImageId::File, entry.name});
    }
}

// Null when no row is selected. The pointer leads into selector.entries and is good only until the
// next show_folder.
const FileEntry* selected_entry(const FileSelector& selector) {
    const s32 row = value_of(kIdList);
    return row == kNoSelection ? nullptr : &selector.entries[row];
}

void open_selection(FileSelector& selector) {
    const FileEntry* entry = selected_entry(selector);
    if (entry == nullptr) {
        return;
    }
    // Built before show_folder runs, which replaces the entries that `entry` points into.
    const Path path = path_join(selector.folder, entry->name);
    if (path.empty()) {
        return;  // too long: what fits of it would name something else
    }
    if (entry->is_folder) {
        show_folder(selector, path);
    } else {
        selector.chosen = path;
        ui_close_overlay();
    }
}

void filedlg_init(FileSelector& selector) {
    dlg_add_items(kItems);
    dlg_send_item(DLGMSG_SET_ICON, kIdParentFolder, ImageId::ParentFolder);
    set_text(kIdFileType, selector.filter.description);
    // Has to come before the file name is set, since show_folder clears that box.
    show_folder(selector, containing_folder(selector.start));
    const std::string_view name = last_name(selector.start);
    set_text(kIdFileName, name);
    // The named disk's row is selected and in view, so that Open takes what the file-name box shows.
    const auto named = std::ranges::find_if(
        selector.entries, [&](const FileEntry& entry) { return !entry.is_folder && entry.name == name; });
    // If the file is gone or the filter leaves it out, its name is still shown but no row is
    // selected here.
    if (!name.empty() && named != selector.entries.end()) {
        const auto row = static_cast<s32>(named - selector.entries.begin());
        set_value(kIdList, row);
        dlg_send_item(DLGMSG_SET_TOP_ROW, kIdList, row);
    }
}

void filedlg_proc(FileSelector& selector, const DialogEvent& event) {
    if (event.code == DialogCode::Initialise) {
        filedlg_init(selector);
    } else if (event.is_cancel()) {
        ui_close_overlay();
    } else if (event.is_command(kIdOk) || event.second_tap) {
        // A second tap does the same as Open: a folder is entered, a file ends the dialog.
        open_selection(selector);
    } else if (event.is_command(kIdParentFolder)) {
        show_folder(selector, containing_folder(selector.folder));
    } else if (event.is_command(kIdList)) {
        // Selecting a folder leaves the file-name box as it was.
        if (const FileEntry* entry = selected_entry(selector); entry != nullptr && !entry->is_folder) {
            set_text(kIdFileName, entry->name);
        }
    }
}

}  // namespace

// The callback refers to `selector` on this stack, which works because ui_run_modal returns only
// when the dialog is done. If the dialog cannot be created, the result is empty, just as after
// Cancel.
std::optional<Path> filedlg_run(const FileFilter& filter, std::string_view start) {
    FileSelector selector{};
    selector.filter = filter;
    selector.start.assign(start);

    hostsnd_mute(MuteReason::Busy);
    if (dlg_create(499, 227, filter.title,
                   [&](const DialogEvent& event) { filedlg_proc(selector, event); })) {
        ui_run_modal();
    }
    hostsnd_unmute(MuteReason::Busy);
    return selector.chosen;
}

void filedlg_pick_floppy(unsigned drive) {
    const FloppyDrive* floppy = fdd_get_drive(drive);
    if (floppy == nullptr) {
        return;
    }
    // Cancel gives no path, and the drive keeps its disk.
    if (const auto path = filedlg_run(kFloppyFilter, floppy->path)) {
        diskbind_change_fdd(drive, *path);
    }
}

void filedlg_pick_hdd(unsigned unit) {
    // Checked before the unit is used as an index for the starting path.
    if (unit >= machine_config.hard_disks.size()) {
        return;
    }
    if (const auto path = filedlg_run(kHardDiskFilter, machine_config.hard_disks[unit])) {
        diskbind_set_hdd_file(unit, *path);
    }
}

}  // namespace mge
