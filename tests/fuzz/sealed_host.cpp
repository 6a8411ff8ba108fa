// Defines all that platform/file.h and platform/font.h declare. Should either gain a function that is not
// here, the linker takes in the POSIX module and fails on the duplicates: the seal cannot break unseen.

#include "fuzz/sealed_host.h"

#include <algorithm>
#include <map>

#include "base/encoding.h"
#include "platform/file.h"
#include "platform/font.h"

namespace mge {

namespace {

using test::Bytes;

// 20 << 20 is 20,971,520 bytes, or 20 MiB. It is the limit after clear_files and the ceiling for
// limit_file_size; put_file does not check it.
constexpr std::size_t kLargestFile = 20 << 20;
// One fixed time for every file, so that no result depends on the real clock.
constexpr platform::LocalTime kLastWrite{1998, 12, 24, 4, 12, 0, 0};

// Contents are in one of two places: the shared original until the first write, and written from
// then on. The map and all open files hold the same node.
struct Node {
    fuzz::SharedBytes original;  // null once the file was written
    Bytes written;

    [[nodiscard]] const Bytes& contents() const { return original ? *original : written; }
    [[nodiscard]] platform::FileStatus status() const {
        return {contents().size(), false, false, kLastWrite};
    }

    // Copies the original on the first call, before letting go of it, so that other holders of
    // those bytes never see the change. Later calls copy nothing.
    Bytes& writable() {
        if (original) {
            written = *original;
            original.reset();
        }
        return written;
    }
};

std::map<std::u16string, std::shared_ptr<Node>> files;
std::size_t size_limit = kLargestFile;

// Makes different spellings of a path equal: \Games\A.D88 and /games/a.d88 both give /games/a.d88.
// Only ASCII letters are folded, and dots or doubled slashes stay as they are.
std::u16string key_of(std::u16string_view name) {
    std::u16string key(name);
    for (char16_t& c : key) {
        c = c == u'\\' ? u'/' : c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c;
    }
    return key;
}

std::u16string key_of(std::string_view path) {
    return key_of(str_to_ucs2_exact(path).value());
}

std::shared_ptr<Node> find_file(const std::u16string& key) {
    const auto found = files.find(key);
    return found != files.end() ? found->second : nullptr;
}

// Each open file has a position of its own but shares the node, so a write through one shows in
// the others. The shared pointer keeps the contents alive after the file is deleted or replaced.
class MemoryFile final : public platform::File {
public:
    MemoryFile(std::shared_ptr<Node> node, bool may_write) : node_(std::move(node)), may_write_(may_write) {}

    s64 seek(s64 offset, platform::SeekFrom origin) override {
        // The origin's value is the index here, so its enumerators must run start, current
        // position, end.
        const std::size_t origins[] = {0, position_, node_->contents().size()};
        const s64 target = static_cast<s64>(origins[static_cast<int>(origin)]) + offset;
        // A target before the start leaves the position alone and returns -1: in a file of 100
        // bytes, -120 from the end gives -20. A target behind the end is allowed.
        position_ = target < 0 ? position_ : target;
        return std::max<s64>(target, -1);
    }

    std::size_t read(std::span<u8> buffer) override {
        const std::span all = node_->contents();
        // Clamped because the position may be behind the end; the read then returns 0.
        const std::span rest = all.subspan(std::min(position_, all.size()));
        const std::size_t count = std::min(buffer.size(), rest.size());
        std::copy_n(rest.begin(), count, buffer.begin());
        position_ += count;
        return count;
    }

    std::size_t write(std::span<const u8> data) override {
        // The test for empty data also keeps the index below from pointing just behind the last
        // byte.
        if (!may_write_ || position_ >= size_limit || data.empty()) {
            return 0;
        }
        // A write across the limit is cut short: at position 90 with a limit of 100, only 10 of 20
        // bytes go in.
        const std::size_t count = std::min(data.size(), size_limit - position_);
        Bytes& bytes = node_->writable();
        bytes.resize(std::max(bytes.size(), position_ + count));
        std::copy_n(data.begin(), count, &bytes[position_]);
        position_ += count;
        return count;
    }

    bool truncate_here() override {
        // The position may equal the limit here, since it becomes the size. Resizing also
        // lengthens a file when the position is behind its end.
        if (!may_write_ || position_ > size_limit) {
            return false;
        }
        node_->writable().resize(position_);
        return true;
    }

    std::optional<platform::FileStatus> status() override { return node_->status(); }

private:
    std::shared_ptr<Node> node_;
    bool may_write_;
    std::size_t position_ = 0;
};

class BlankFont final : public platform::Font {
public:
    std::optional<int> measure(char16_t character) override { return character < 0x80 ? 6 : 12; }
    void draw(char16_t /*character*/, const platform::InkSurface& /*surface*/) override {}
};

}  // namespace

namespace fuzz {

SharedBytes share(Bytes bytes) {
    return std::make_shared<const Bytes>(std::move(bytes));
}

void clear_files() {
    files.clear();
    // The limit has to go back too, or a disk filled by one input would stay full for the next.
    size_limit = kLargestFile;
}

void limit_file_size(std::size_t bytes) {
    size_limit = std::min(bytes, kLargestFile);
}

void put_file(std::string_view path, SharedBytes contents) {
    // A new node replaces the old one, so files already open keep reading the old contents.
    files[key_of(path)] = std::make_shared<Node>(Node{std::move(contents), {}});
}

Bytes file_contents(std::string_view path) {
    const auto node = find_file(key_of(path));
    return node ? node->contents() : Bytes{};
}

}  // namespace fuzz

namespace platform {

std::unique_ptr<File> file_open(std::u16string_view name, OpenMode mode) {
    if (mode == OpenMode::Create) {
        // Likewise a new node: creating a file over an existing one does not empty it for those
        // who have it open.
        files[key_of(name)] = std::make_shared<Node>();
    }
    auto node = find_file(key_of(name));
    return node ? std::make_unique<MemoryFile>(std::move(node), mode != OpenMode::Read) : nullptr;
}

std::unique_ptr<Directory> directory_open(std::u16string_view /*name*/) {
    return nullptr;
}

std::optional<FileStatus> file_status(std::u16string_view name) {
    const auto node = find_file(key_of(name));
    return node ? std::optional(node->status()) : std::nullopt;
}

bool file_delete(std::u16string_view name) {
    return files.erase(key_of(name)) != 0;
}

bool file_replace(std::u16string_view from, std::u16string_view to) {
    const auto node = find_file(key_of(from));
    if (node) {
        // The old name goes first. Were it erased last, replacing a file by itself would lose it.
        // If the source does not exist, the target stays untouched.
        file_delete(from);
        files[key_of(to)] = node;
    }
    return node != nullptr;
}

std::optional<std::u16string> program_file() {
    return std::nullopt;
}

std::unique_ptr<Font> open_font(const FontRequest& /*request*/) {
    return std::make_unique<BlankFont>();
}

}  // namespace platform

}  // namespace mge
