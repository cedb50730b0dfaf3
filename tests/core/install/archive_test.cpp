/*
 * Checks ExtractArchive against zip files built in a per-test sandbox by MakeZip. It covers
 * extracting into existing folders, replacing read-only files, UTF-8 and backslash-separated
 * names, and the execute bit. It also covers refusing damaged, truncated, encrypted and
 * over-compressed archives, writing past symbolic links already in the target, and refusing
 * entries that escape the target. Refusals are checked by listing every sandbox path before and
 * after, so any partial write would show.
 */
#include "core/install/archive.h"
#include "support/sandbox.h"
#include "support/zip_maker.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace quenvo::install {
namespace {

namespace fs = std::filesystem;
using test::ZipEntry;

class ExtractArchiveTest : public test::SandboxTest {
  protected:
    // The target lies two folders deep; creating it before each test lets tests drop files inside
    // it first.
    void SetUp() override { fs::create_directories(target); }
    // Writes the entries as a zip in the sandbox and returns its path, so several archives can
    // coexist under different names.
    std::string zip(const std::vector<ZipEntry>& entries, const std::string& name = "a.zip") {
        const std::string path = sandbox.path(name);
        test::MakeZip(path, entries);
        return path;
    }
    // Every path under the sandbox, to show that a refused archive wrote nothing.
    std::vector<std::string> everything() const {
        std::vector<std::string> paths;
        for (const auto& entry : fs::recursive_directory_iterator(sandbox.root())) {
            paths.push_back(entry.path().string());
        }
        std::sort(paths.begin(), paths.end());
        return paths;
    }
    const std::string target = sandbox.path("deep/target");
};

TEST_F(ExtractArchiveTest, ExtractsEveryEntryCreatingFoldersAndReplacingFiles) {
    sandbox.write("deep/target/Tool/Tool.exe", "old program");
    sandbox.write("deep/target/Tool/keep.txt", "untouched");
    // Making the old file read-only means extraction must replace it rather than write into it.
    fs::permissions(sandbox.path("deep/target/Tool/Tool.exe"), fs::perms::owner_read);
    // The trailing true on Tool.exe is what the check below reads back as the owner-execute bit
    // after extraction.
    const std::string archive = zip({
        {"Tool/", "", ZipEntry::Kind::Folder},
        {"Tool/Tool.exe", "new program", ZipEntry::Kind::File, "", true},
        {"Tool/data/ñandú.txt", "datos"},
        {"Tool\\win\\style.txt", "backslashes"},
        {"empty/", "", ZipEntry::Kind::Folder},
    });

    ASSERT_TRUE(ExtractArchive(archive, target));

    EXPECT_EQ(sandbox.read("deep/target/Tool/Tool.exe"), "new program");
    EXPECT_EQ(sandbox.read("deep/target/Tool/keep.txt"), "untouched");
    // Names are UTF-8, as every path of the store's is (on Windows too, where the plain
    // narrow path of the standard library would read them as Latin-1).
    const std::u8string name = u8"deep/target/Tool/data/ñandú.txt";
    std::ifstream named(sandbox.root() / fs::path(name), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(named), {}), "datos");
    // A backslash in an entry name acts as a folder separator, giving Tool/win/style.txt.
    EXPECT_EQ(sandbox.read("deep/target/Tool/win/style.txt"), "backslashes");
    EXPECT_TRUE(fs::is_directory(sandbox.path("deep/target/empty")));
    EXPECT_NE(fs::status(sandbox.path("deep/target/Tool/Tool.exe")).permissions() &
                  fs::perms::owner_exec,
              fs::perms::none);
    // No scratch file is left behind.
    for (const auto& entry : fs::recursive_directory_iterator(target)) {
        // Scratch files carry ".quenvo-" in their names, so any such name remaining means one was
        // not cleaned up.
        EXPECT_EQ(entry.path().filename().string().find(".quenvo-"), std::string::npos);
    }
}

TEST_F(ExtractArchiveTest, FailsOnMissingDamagedOrEncryptedArchives) {
    // Data that does not compress, so that the archive stores it as it is.
    std::string noise(4096, '\0');
    // A fixed-seed linear congruential generator taking the top byte of each state, so the noise
    // is the same every run and deflate cannot shrink it.
    unsigned state = 12345;
    for (char& c : noise) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    const std::string good = zip({{"setup.exe", noise}}, "good.zip");
    ASSERT_TRUE(ExtractArchive(good, sandbox.path("undamaged")));
    ASSERT_EQ(sandbox.read("undamaged/setup.exe"), noise);
    std::string bytes = test::ReadFile(good);

    std::string flipped = bytes;
    // The stored data begins after the 30-byte local header and the 9-byte name.
    flipped[30 + 9 + 100] = static_cast<char>(~flipped[30 + 9 + 100]);
    sandbox.write("crc.zip", flipped);
    // Half the file loses the central directory at the end, which makes the archive unreadable.
    sandbox.write("cut.zip", bytes.substr(0, bytes.size() / 2));
    sandbox.write("text.zip", "this is not an archive");
    // The encrypted entry comes after a plain one, so ok.txt would be written first if extraction
    // did not check every entry up front.
    zip({{"ok.txt", "plain"}, {"secret.exe", "hidden", ZipEntry::Kind::File, "clave"}},
        "encrypted.zip");

    for (const char* name : {"missing.zip", "crc.zip", "cut.zip", "text.zip", "encrypted.zip"}) {
        EXPECT_FALSE(ExtractArchive(sandbox.path(name), target)) << name;
    }
    // The encrypted entry was found before anything was written.
    EXPECT_FALSE(fs::exists(sandbox.path("deep/target/ok.txt")));
}

// An entry packed far beyond what deflate gives real files is built to fill the disk: the
// archive is refused before anything is written.
TEST_F(ExtractArchiveTest, RefusesAnEntryThatUnpacksToOverAThousandTimesItsSize) {
    const std::string bomb =
        zip({{"leeme.txt", "plain"}, {"relleno.bin", std::string(20 << 20, '\0')}}, "bomb.zip");
    EXPECT_FALSE(ExtractArchive(bomb, target));
    EXPECT_FALSE(fs::exists(sandbox.path("deep/target/leeme.txt")));
    // Zeros beside other data pack far less.
    std::string mixed(1 << 20, '\0');
    for (std::size_t i = 0; i < mixed.size(); i += 64) {
        mixed[i] = static_cast<char>(i * 2654435761u >> 24);
    }
    EXPECT_TRUE(ExtractArchive(zip({{"mixto.bin", mixed}}, "mixed.zip"), target));
}

TEST_F(ExtractArchiveTest, FailsWhenAFileCannotBeWritten) {
    const std::string archive = zip({{"a/b.txt", "x"}});
    // A file sitting where folder "a" must go makes creating a/b.txt fail, and the extraction must
    // report it.
    sandbox.write("deep/target/a", "a file where a folder should be");
    EXPECT_FALSE(ExtractArchive(archive, target));
}

// Every path below `folder` with its kind and, for files, its content: what must not change.
std::vector<std::string> Contents(const std::string& folder) {
    std::vector<std::string> seen;
    // The default iterator does not descend into linked folders, so each link is listed by its
    // target rather than by what lies behind it.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).generic_string();
        if (entry.is_symlink()) {
            seen.push_back(name + " -> " + fs::read_symlink(entry.path()).string());
        } else if (entry.is_directory()) {
            seen.push_back(name + "/");
        } else {
            seen.push_back(name + ": " + test::ReadFile(entry.path().string()));
        }
    }
    // Sorted so that two listings compare equal regardless of the order the directory walk
    // produced.
    std::sort(seen.begin(), seen.end());
    return seen;
}

TEST_F(ExtractArchiveTest, NeverWritesThroughALinkLeftInTheFolder) {
    const std::string outside = sandbox.path("outside");
    sandbox.write("outside/victim.txt", "outside's own");
    sandbox.write("outside/folder/kept.txt", "kept");
    std::error_code noLinks;
    // A throwaway link that only probes whether links can be made. The error_code overload reports
    // failure instead of throwing, so the test can skip.
    fs::create_symlink(outside + "/victim.txt", sandbox.path("probe"), noLinks);
    if (noLinks) {
        GTEST_SKIP() << "this system makes no symbolic links here (Wine): " << noLinks.message();
    }
    struct Case {
        const char* what;
        // The link's name below the target, and what it points to.
        std::string link;
        std::string pointsTo;
        bool toFolder;
        std::vector<ZipEntry> entries;
        // The file the archive's bytes must reach, below the target, and what they are.
        std::string written;
        std::string content;
    };
    // Each case plants a link at or above a path the archive writes. The archive's bytes must land
    // in a real file in the target, and whatever the link points to must stay as it was.
    const std::vector<Case> cases = {
        {"a folder link where the archive's folder goes",
         "Tool",
         outside,
         true,
         {{"Tool/", "", ZipEntry::Kind::Folder}, {"Tool/victim.txt", "from the archive"}},
         "Tool/victim.txt",
         "from the archive"},
        {"a folder link deeper down, on the way to a file",
         "a/b",
         outside + "/folder",
         true,
         {{"a/b/c/kept.txt", "from the archive"}},
         "a/b/c/kept.txt",
         "from the archive"},
        {"a link to a file where a file goes",
         "victim.txt",
         outside + "/victim.txt",
         false,
         {{"victim.txt", "from the archive"}},
         "victim.txt",
         "from the archive"},
        {"a link to a file where a folder goes",
         "Data",
         outside + "/victim.txt",
         false,
         {{"Data/victim.txt", "from the archive"}},
         "Data/victim.txt",
         "from the archive"},
        {"a link to a folder where a file goes",
         "run.exe",
         outside + "/folder",
         true,
         {{"run.exe", "from the archive"}},
         "run.exe",
         "from the archive"},
        {"a link to a folder that does not exist yet",
         "New",
         outside + "/new",
         true,
         {{"New/made.txt", "from the archive"}},
         "New/made.txt",
         "from the archive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty target, creating only the parent folders the link needs.
        fs::remove_all(target);
        fs::create_directories(fs::path(target + "/" + c.link).parent_path());
        if (c.toFolder) {
            // Links to folders are made with create_directory_symlink, because on Windows a folder
            // link must be marked as one when it is created.
            fs::create_directory_symlink(c.pointsTo, target + "/" + c.link);
        } else {
            fs::create_symlink(c.pointsTo, target + "/" + c.link);
        }
        const auto before = Contents(outside);

        // Extraction is expected to succeed, replacing the link with a real file or folder rather
        // than refusing the archive.
        EXPECT_TRUE(ExtractArchive(zip(c.entries), target));

        EXPECT_EQ(Contents(outside), before) << "what the link points to stays untouched";
        EXPECT_EQ(test::ReadFile(target + "/" + c.written), c.content);
        // Walks from the written file up to the target, so no link may remain anywhere on the path
        // it was written through.
        for (fs::path on = target + "/" + c.written; on != fs::path(target);
             on = on.parent_path()) {
            EXPECT_FALSE(fs::is_symlink(on)) << on;
        }
    }
}

TEST_F(ExtractArchiveTest, RefusesEntriesThatReachOutsideTheFolder) {
    struct Case {
        ZipEntry bad;
        std::string why;
    };
    // Each entry reaches outside the target in its own way: parent steps with either separator,
    // absolute, root-relative, drive and drive-relative paths, and symbolic links whose targets
    // are absolute or climb out.
    const Case cases[] = {
        {{"../escaped.txt", "x"}, "climbs out"},
        {{"Tool/../../escaped.txt", "x"}, "climbs out from a sub-folder"},
        {{"Tool\\..\\..\\escaped.txt", "x"}, "climbs out with backslashes"},
        {{"..", "", ZipEntry::Kind::Folder}, "the parent folder itself"},
        {{sandbox.path("absolute.txt"), "x"}, "an absolute path"},
        {{"\\escaped.txt", "x"}, "a path from the drive's root"},
        {{"C:\\escaped.txt", "x"}, "a drive"},
        {{"c:escaped.txt", "x"}, "a drive-relative path"},
        {{"Tool/link", sandbox.path(), ZipEntry::Kind::Symlink}, "a link"},
        {{"Tool/rel", "../../..", ZipEntry::Kind::Symlink}, "a relative link"},
    };
    for (const auto& c : cases) {
        const auto before = everything();
        // The harmless entries come first: nothing at all may be written.
        const std::string archive =
            zip({{"Tool/Tool.exe", "program"}, c.bad, {"Tool/link/escaped.txt", "x"}});
        // Taken after the zip exists, so the comparison below sees only what the extraction itself
        // wrote.
        const auto withArchive = everything();
        EXPECT_FALSE(ExtractArchive(archive, target)) << c.why;
        EXPECT_EQ(everything(), withArchive) << c.why;
        fs::remove(archive);
        // Removing the archive must restore the original listing, which also confirms that the
        // failed extraction left nothing behind outside the target.
        EXPECT_EQ(everything(), before) << c.why;
    }
}

} // namespace
} // namespace quenvo::install
