/*
 * Runs the host file layer, the text file reader and writer, the settings parser and the chunk
 * list against real files in a temporary directory that each file test makes for itself. Names
 * pass through internal_path or str_from_utf8 on their way in, because the two editions hold text
 * in different encodings; where their results differ, the expectation depends on edition.name. The
 * program directory set by hf_set_program_dir is shared state, so a test that uses hf_program_path
 * sets it first.
 */
#include "support/files.h"

#include <gmock/gmock.h>
#include <sys/stat.h>

#include "base/chunk_list.h"
#include "base/text_file.h"
#include "support/file_size_limit.h"

namespace mge::test {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::UnorderedElementsAreArray;

std::vector<std::string> lines_of(std::string_view path, std::size_t line_size = 512) {
    std::vector<std::string> lines;
    // The 256 is the size of the read buffer, and the line-end test below is built around it;
    // line_size limits a single line instead.
    const TextFilePtr file = txtfile_open(path, 256);
    for (std::vector<char> line(line_size); txtfile_read_line(file, line);) {
        lines.emplace_back(str_view(line));
    }
    return lines;
}

TEST(HostFilesInBothPrograms, AreFoundWithEitherSeparatorInAnyCase) {
    const TempDir dir;
    // In Shift-JIS the second byte of 表 is 5Ch, the backslash, so a search for separators byte by
    // byte would split this directory name.
    dir.put("表示/font.rom", "lower");
    dir.put("表示/Exact", "mixed");
    dir.put("表示/exact", "the very one");
    hf_set_program_dir(internal_path(dir / "表示/program"));

    EXPECT_EQ(hf_get_size(hf_open_read(hf_program_path("FONT.ROM"))), 5);
    // Both Exact and exact match when case is ignored; the size of 12 shows that the exact
    // spelling wins over the 5 bytes of the other.
    EXPECT_EQ(hf_get_size(hf_open_read(hf_program_path("exact"))), 12);
    EXPECT_TRUE(hf_open_read(internal_path(dir.path()) + str_from_utf8("\\表示\\Font.Rom")));
    EXPECT_EQ(hf_get_attributes(internal_path(dir / "表示")), kFileDirectory);
    EXPECT_EQ(hf_get_attributes(hf_program_path("none")), kFileMissing);
    EXPECT_FALSE(hf_open_read(internal_path(dir / "表示")));
}

TEST(HostFilesInBothPrograms, ANameThatWouldBeCutTouchesNoFile) {
    const TempDir dir;
    // Makes the full path kMaxPath - 1 bytes long, the most that fits with a terminator. One more
    // character, if cut off, would name the victim.
    const std::string padding(kMaxPath - 1 - internal_path(dir / "").size(), 'n');
    const std::string victim = dir.put(padding, "precious");
    const std::string short_victim = dir.put("s", "precious");

    // Cut short, each name would hit an existing file: the first is one byte too long, the second
    // ends in half a character, the third goes on after a NUL.
    for (const std::string& name : {victim + "x", short_victim + "\x81", short_victim + '\0' + "x"}) {
        EXPECT_FALSE(hf_create(name));
        EXPECT_FALSE(hf_delete(name));
    }
    hf_set_program_dir(short_victim);
    EXPECT_FALSE(hf_create(hf_program_path(padding + "x")));
    EXPECT_EQ(read_text(dir / padding), "precious");
    EXPECT_EQ(read_text(dir / "s"), "precious");
}

TEST(HostFiles, WriteTruncateAndRespectProtection) {
    const TempDir dir;
    const std::string name = dir.put("image", "0123456789");
    HostFile file = hf_open(name);
    EXPECT_TRUE(hf_write_at(file, 2, bytes_of_text("ab")));
    // An empty write cuts the file at the current position, here 2 + 2 = 4, which leaves "01ab" of
    // the ten bytes.
    hf_write(file, {});
    EXPECT_EQ(read_text(dir / "image"), "01ab");

    fs::permissions(dir / "image", fs::perms::owner_read);
    EXPECT_EQ(hf_get_attributes(name), kFileReadOnly);
    file = hf_open(name);
    ASSERT_TRUE(file);
    EXPECT_EQ(hf_write(file, bytes_of_text("x")), 0);
    // Renaming over a file needs write permission for its directory only, so the target's own
    // protection has to be checked separately.
    EXPECT_FALSE(hf_replace(dir.put("draft", "new"), name));
    EXPECT_EQ(read_text(dir / "image"), "01ab");
}

// A settings file that the user keeps elsewhere and links to stays linked, and is the one that changes.
TEST(HostFiles, AReplacedLinkLeadsToTheNewFile) {
    const TempDir dir;
    dir.put("kept/settings", "old");
    fs::create_symlink(dir / "kept/settings", dir / "settings");
    // This target is relative and must be resolved from the link's directory, not from the working
    // directory.
    fs::create_symlink("settings", dir / "link to link");

    EXPECT_TRUE(hf_replace(dir.put("draft", "new"), internal_path(dir / "link to link")));
    EXPECT_TRUE(fs::is_symlink(dir / "link to link"));
    EXPECT_TRUE(fs::is_symlink(dir / "settings"));
    EXPECT_EQ(read_text(dir / "kept/settings"), "new");
    EXPECT_FALSE(fs::exists(dir / "draft"));
}

TEST(HostFilesInBothPrograms, ListingsHoldOnlyWhatCanBeOpened) {
    const TempDir dir;
    for (const char* name : {"ディスク.d88", "sub/x", "한", "😀", "back\\slash"}) {
        dir.put(name, "");
    }
    fs::create_directory_symlink("sub", dir / "link");
    fs::create_symlink("nowhere", dir / "dangling");
    // Opening a pipe can block until its other end is opened, so it has to be refused rather than
    // waited for.
    mkfifo((dir / "pipe").c_str(), S_IRWXU);
    EXPECT_FALSE(hf_open(internal_path(dir / "pipe")));

    std::vector<std::string> expected{str_from_utf8("ディスク.d88"), "sub/", "link/"};
    // Shift-JIS has no code for this character, so only one edition can list it. Neither lists the
    // emoji, nor the name whose backslash would read as a separator.
    if (edition.name == "MarigoldEngineCE") {
        expected.emplace_back("한");
    }
    std::vector<std::string> names;
    HostFileInfo info{};
    const HostListing listing = hf_list_first(internal_path(dir.path()), info);
    // hf_list_first already fills in the first entry, so info is used before hf_list_next is
    // called; a null listing skips the loop.
    for (bool more = listing != nullptr; more; more = hf_list_next(listing, info)) {
        names.push_back(std::string(info.name.view()) + (info.attributes & kFileDirectory ? "/" : ""));
    }
    EXPECT_THAT(names, UnorderedElementsAreArray(expected));
}

// Input methods type the wave dash U+301C and the minus sign U+2212, which code page 932 reads back as the
// look-alikes U+FF5E and U+FF0D: the Shift-JIS program names such a file by those, and finds it by them.
TEST(HostFilesInBothPrograms, NamesWithCodePageLookAlikesAreListedAndOpened) {
    const TempDir dir;
    for (const char* name : {"ゲーム〜1.d88", "A−B.hdi"}) {
        dir.put(name, "disk");
    }
    std::vector<std::string> names;
    HostFileInfo info{};
    const HostListing listing = hf_list_first(internal_path(dir.path()), info);
    for (bool more = listing != nullptr; more; more = hf_list_next(listing, info)) {
        names.emplace_back(info.name.view());
        EXPECT_EQ(hf_get_size(hf_open_read(path_join(internal_path(dir.path()), info.name))), 4)
            << names.back();
    }
    EXPECT_EQ(names.size(), 2U);
}

TEST(TextFiles, ReadLinesWhateverEndsThem) {
    const TempDir dir;
    const std::string fills_buffer(255, 'f');  // its CR is the last byte of the first fill
    // The LF arrives only with the second fill and must still count as part of the same line end,
    // or an empty line would follow the first.
    EXPECT_THAT(lines_of(dir.put("a", fills_buffer + "\r\nb\rc\n\nlast")),
                ElementsAre(fills_buffer, "b", "c", "", "last"));
    // Five bytes hold four characters and the terminator; the rest of the long line is dropped,
    // across several fills, up to its LF.
    EXPECT_THAT(lines_of(dir.put("b", std::string(600, 'x') + "\nnext\n"), 5), ElementsAre("xxxx", "next"));
    EXPECT_THAT(lines_of(dir.put("c", "\xEF\xBB\xBF")), ElementsAre());
    EXPECT_FALSE(txtfile_open(dir.put("d", "\xFF\xFEx")));
}

TEST(TextFilesInBothPrograms, BeginWithTheirProgramsMarkAndKeepTheFirstFailure) {
    const TempDir dir;
    const std::string name = internal_path(dir / "t");
    TextFilePtr file = txtfile_create(name, 256);
    EXPECT_TRUE(txtfile_write(file, "one\r\n"));
    EXPECT_TRUE(txtfile_flush(file));
    EXPECT_EQ(read_text(dir / "t"), edition.name == "MarigoldEngine" ? "one\r\n" : "\xEF\xBB\xBFone\r\n");
    {
        const FileSizeLimit full_disk(100);
        // 300 bytes exceed the buffer of 256, so the write must reach the host and meet the limit.
        // The later write and the close fail although the limit's scope has ended.
        EXPECT_FALSE(txtfile_write(file, std::string(300, 'x')));
    }
    EXPECT_FALSE(txtfile_write(file, std::string(300, 'y')));
    EXPECT_FALSE(txtfile_close(file));
}

TEST(Profiles, HandOverKeysWithTheirSection) {
    const TempDir dir;
    const std::string name =
        dir.put("p", "top=1\n [ Sound ] \n; note\nk = \" a b\"\nq=\"a\"b\"\nstop=\nlate=1\n");
    std::vector<std::string> seen;
    EXPECT_FALSE(ini_read(name, [&](auto section, auto key, auto value) {
        seen.push_back(std::string(section) + '|' + std::string(key) + '|' + std::string(value));
        return key != "stop";
    }));
    // Keys before any section get an empty one. Only the outer quotes go, so "a"b" gives a"b, and
    // blanks just inside them go too. Returning false at stop ends the reading before late and
    // makes ini_read return false.
    EXPECT_THAT(seen, ElementsAre("|top|1", "Sound|k|a b", "Sound|q|a\"b", "Sound|stop|"));
}

// In Shift-JIS the second byte of a character may be 5Dh, ']': that of ゾ is.
TEST(ProfilesInBothPrograms, HalfACharacterClosesNoSection) {
    EXPECT_FALSE(ini_split_line(str_from_utf8("[ゾ")));
    const std::string line = str_from_utf8("[ゾ]");
    const auto section = ini_split_line(line);
    ASSERT_TRUE(section);
    EXPECT_EQ(section->name, str_from_utf8("ゾ"));
}

TEST(ChunkLists, RecordsStayWhereTheyWerePut) {
    using Record = std::array<u8, 5>;
    auto list = chunklist_create<Record>(3);
    std::vector<const Record*> places;
    for (u8 i = 0; i < 10; ++i) {
        // Each value is stored twice, and the search must return the earlier: value 3 is in
        // records 6 and 7, and places[6] is expected. Comparing addresses taken during the appends
        // also shows that growth moves no record.
        places.push_back(&chunklist_append(list, Record{static_cast<u8>(i / 2)}));
    }
    for (u8 i = 0; i < 5; ++i) {
        EXPECT_EQ(chunklist_find(list, [i](const Record& r) { return r[0] == i; }), places[i * 2]);
    }
}

}  // namespace
}  // namespace mge::test
