// Files over POSIX. The host's names are taken to be UTF-8.

#include "platform/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/code_page.h"
#include "platform/posix/local_time.h"

namespace mge::platform {

static_assert(sizeof(off_t) == 8, "hard-disk images reach beyond 2 GB: build with _FILE_OFFSET_BITS=64");

namespace {

namespace fs = std::filesystem;

constexpr mode_t kAnyWritePermission = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t kNewFilePermissions = 0666;

using DirHandle = std::unique_ptr<DIR, int (*)(DIR*)>;

DirHandle open_dir(const fs::path& path) {
    return {opendir(path.c_str()), closedir};
}

bool is_there(const fs::path& path) {
    return access(path.c_str(), F_OK) == 0;
}

// What a name is compared by: its letters in either case are one, and so are the characters that code page
// 932 reads back as their look-alikes, which the Shift-JIS program can name only by those. Nothing for a name
// that is not UTF-8, which no name of the system's can match.
std::optional<std::u16string> comparable_name(std::string_view name) {
    auto units = decode_text(kUtf8, name);
    if (units) {
        for (char16_t& unit : *units) {
            unit = unit >= u'A' && unit <= u'Z' ? unit - u'A' + u'a' : shift_jis_read_back(unit);
        }
    }
    return units;
}

// The entry of `folder` that is called `name` in some case or by look-alikes; the first in byte order when
// several are.
fs::path match_name(const fs::path& folder, const fs::path& name) {
    if (is_there(folder / name)) {
        return name;
    }
    const auto wanted = comparable_name(name.native());
    std::string best;
    if (const DirHandle dir = open_dir(folder / "."); dir && wanted) {
        while (const dirent* entry = readdir(dir.get())) {
            if (comparable_name(entry->d_name) == wanted && (best.empty() || entry->d_name < best)) {
                best = entry->d_name;
            }
        }
    }
    return best.empty() ? name : fs::path(best);
}

// Empty, which names nothing, when the name holds a NUL.
fs::path host_path(std::u16string_view name) {
    std::string text = encode_text(kUtf8, name).value_or("");
    if (text.find('\0') != std::string::npos) {
        return {};
    }
    std::replace(text.begin(), text.end(), '\\', '/');
    fs::path exact = text;
    if (is_there(exact)) {
        return exact;
    }
    fs::path found;
    for (const fs::path& part : exact) {
        found /= match_name(found, part);
    }
    return found;
}

// Nothing unless the name would lead back to the same file.
std::optional<std::u16string> system_name(std::string_view host_name) {
    auto name = decode_text(kUtf8, host_name);
    if (!name || encode_text(kUtf8, *name) != host_name || name->find(u'\\') != std::u16string::npos) {
        return std::nullopt;
    }
    return name;
}

// Permission bits count also for root, whom the kernel would let write anything.
bool is_write_protected(const struct stat& info) {
    return (info.st_mode & kAnyWritePermission) == 0;
}

FileStatus to_status(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_size), S_ISDIR(info.st_mode), is_write_protected(info),
            to_local_time(info.st_mtime)};
}

std::optional<FileStatus> status_at(int folder, const char* name) {
    struct stat info {};
    if (fstatat(folder, name, &info, 0) != 0 || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))) {
        return std::nullopt;
    }
    FileStatus status = to_status(info);
    status.read_only |= faccessat(folder, name, W_OK, 0) != 0;
    return status;
}

// Repeats a read or a write until all is moved or nothing more will be.
template <typename Byte, typename Call>
std::size_t transfer(int descriptor, std::span<Byte> bytes, Call call) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t moved = call(descriptor, bytes.data() + done, bytes.size() - done);
        if (moved > 0) {
            done += moved;
        } else if (moved == 0 || errno != EINTR) {
            break;
        }
    }
    return done;
}

class PosixFile final : public File {
public:
    explicit PosixFile(int descriptor) : descriptor_(descriptor) {}
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;
    ~PosixFile() override { close(descriptor_); }

    std::int64_t seek(std::int64_t offset, SeekFrom origin) override {
        constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
        return lseek(descriptor_, offset, kWhence[static_cast<int>(origin)]);
    }

    std::size_t read(std::span<std::uint8_t> buffer) override {
        return transfer(descriptor_, buffer, ::read);
    }

    std::size_t write(std::span<const std::uint8_t> data) override {
        return transfer(descriptor_, data, ::write);
    }

    bool truncate_here() override { return ftruncate(descriptor_, seek(0, SeekFrom::Current)) == 0; }

    std::optional<FileStatus> status() override {
        struct stat info {};
        return fstat(descriptor_, &info) == 0 ? std::optional(to_status(info)) : std::nullopt;
    }

private:
    int descriptor_;
};

class PosixDirectory final : public Directory {
public:
    explicit PosixDirectory(DirHandle dir) : dir_(std::move(dir)) {}

    std::optional<DirectoryEntry> next() override {
        while (const dirent* entry = readdir(dir_.get())) {
            const auto name = system_name(entry->d_name);
            if (!name || name == u"." || name == u"..") {
                continue;
            }
            if (const auto status = status_at(dirfd(dir_.get()), entry->d_name)) {
                return DirectoryEntry{*name, *status};
            }
        }
        return std::nullopt;
    }

private:
    DirHandle dir_;
};

// The file that a chain of symbolic links ends at, whether or not it exists; the name itself when it is no
// link, or when the chain goes round.
fs::path link_target(const fs::path& name) {
    constexpr int kMaxLinks = 40;
    fs::path path = name;
    std::error_code error;
    for (int link = 0; link < kMaxLinks; ++link) {
        if (!fs::is_symlink(path, error)) {
            return path;
        }
        const fs::path target = fs::read_symlink(path, error);
        if (error) {
            return name;
        }
        path = path.parent_path() / target;
    }
    return name;
}

}  // namespace

std::unique_ptr<File> file_open(std::u16string_view name, OpenMode mode) {
    const fs::path path = host_path(name);
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 &&
        (!S_ISREG(info.st_mode) || (mode != OpenMode::Read && is_write_protected(info)))) {
        return nullptr;
    }
    constexpr int kFlags[] = {O_RDONLY, O_RDWR, O_RDWR | O_CREAT | O_TRUNC};
    const int descriptor =
        open(path.c_str(), kFlags[static_cast<int>(mode)] | O_CLOEXEC, kNewFilePermissions);
    return descriptor < 0 ? nullptr : std::make_unique<PosixFile>(descriptor);
}

std::unique_ptr<Directory> directory_open(std::u16string_view name) {
    DirHandle dir = open_dir(host_path(name));
    return dir ? std::make_unique<PosixDirectory>(std::move(dir)) : nullptr;
}

std::optional<FileStatus> file_status(std::u16string_view name) {
    return status_at(AT_FDCWD, host_path(name).c_str());
}

bool file_delete(std::u16string_view name) {
    return unlink(host_path(name).c_str()) == 0;
}

bool file_replace(std::u16string_view from, std::u16string_view to) {
    // Renaming asks only for the folder's permission, and would get round that of the file.
    if (const auto old = file_status(to); old && old->read_only) {
        return false;
    }
    // Renaming over a link would put the new file in the link's place and leave the file it leads to old.
    // Where the file it leads to cannot be replaced (it lies on another disk, say), the link gives way.
    const fs::path source = host_path(from);
    const fs::path target = host_path(to);
    return std::rename(source.c_str(), link_target(target).c_str()) == 0 ||
           std::rename(source.c_str(), target.c_str()) == 0;
}

std::optional<std::u16string> program_file() {
    std::error_code error;
    const fs::path path = fs::read_symlink("/proc/self/exe", error);
    return error ? std::nullopt : system_name(path.native());
}

}  // namespace mge::platform
