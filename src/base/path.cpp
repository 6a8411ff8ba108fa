/*
 * Splits, trims and joins file names in text whose characters may take several bytes. Searches
 * walk from the front by whole characters, because a later byte of a character can equal a
 * separator. The functions that return views give parts of their argument, and the cutting
 * functions use the lengths of those parts to shorten a Path in place.
 */
#include "base/path.h"

namespace mge {

namespace {

constexpr std::size_t kNowhere = std::string_view::npos;

// The position of the last character that is one of `wanted`. A malformed character ends the walk.
std::size_t find_last_of(std::string_view text, std::string_view wanted) {
    std::size_t found = kNowhere;
    std::size_t position = 0;
    while (const std::size_t length = str_char_length(text.substr(position))) {
        if (length == 1 && wanted.find(text[position]) != kNowhere) {
            found = position;
        }
        position += length;
    }
    return found;
}

bool ends_with_separator(std::string_view path) {
    // The trail byte test runs only after a match, so the path is not empty and size() - 1 is
    // valid.
    return (path.ends_with('\\') || path.ends_with('/')) && !str_is_trail_byte(path, path.size() - 1);
}

bool is_drive(std::string_view path) {
    return path.size() == 2 && path[1] == ':' && path[0] != '/';
}

void cut_tail(Path& path, std::size_t length) {
    // `length` may not exceed the size of the path.
    path.bytes[path.view().size() - length] = '\0';
}

}  // namespace

std::string_view path_file_name(std::string_view path) {
    const std::size_t separator = find_last_of(path, "\\/:");
    return separator == kNowhere ? path : path.substr(separator + 1);
}

std::string_view path_extension(std::string_view path) {
    const std::string_view name = path_file_name(path);
    const std::size_t dot = find_last_of(name, ".");
    return name.substr(dot == kNowhere ? name.size() : dot + 1);
}

void path_cut_file_name(Path& path) {
    cut_tail(path, path_file_name(path).size());
}

void path_cut_extension(Path& path) {
    const std::string_view name = path_file_name(path);
    if (const std::size_t dot = find_last_of(name, "."); dot != kNowhere) {
        // For "a/b.txt" the name has 5 bytes and the dot is at 1, so 4 go.
        cut_tail(path, name.size() - dot);
    }
}

void path_remove_separator(Path& path) {
    const std::string_view text = path;
    if (!ends_with_separator(text)) {
        return;
    }
    const std::string_view rest = text.substr(0, text.size() - 1);
    // Keeps "/", "\\" and "C:\" whole.
    if (!rest.empty() && rest != "\\" && !is_drive(rest)) {
        cut_tail(path, 1);
    }
}

bool path_add_separator(Path& path) {
    return path.empty() || is_drive(path) || ends_with_separator(path) || path.append("\\");
}

Path path_join(std::string_view directory, std::string_view name) {
    Path path;
    // The first step that fails stops the chain.
    return path.assign(directory) && path_add_separator(path) && path.append(name) ? path : Path{};
}

}  // namespace mge
