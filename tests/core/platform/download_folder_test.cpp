// The run's own download folder on POSIX systems: its shape below the temporary folder, the
// names someone else planted there, and removal that takes one run's folder and no other's.
// Windows has its own in tests/windows/folders_win32_test.cpp.
#ifndef _WIN32
#include "platform/folders.h"
#include "support/sandbox.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace quenvo::platform::download_folder_test {
namespace {

namespace fs = std::filesystem;

// Gives the permission bits of the path itself, not of a link's target, because symlink_status
// does not follow links; perms::mask keeps the set-id and sticky bits, so comparing with owner_all
// demands exactly 0700.
fs::perms modeOf(const std::string& path) {
    return fs::symlink_status(path).permissions() & fs::perms::mask;
}

// The part of `folder` after `shared`: the run's name, without the final slash.
std::string runName(const std::string& folder, const std::string& shared) {
    // Expects `folder` to start with `shared` and end with one slash; for shared "/t/filesdw_007/"
    // and folder "/t/filesdw_007/0123456789abcdef/" it returns the 16 characters between them.
    return folder.substr(shared.size(), folder.size() - shared.size() - 1);
}

using DownloadFolderTest = test::SandboxTest;

TEST_F(DownloadFolderTest, EachRunHasAPrivateFolderOfItsOwn) {
    const std::string temporary = sandbox.path("tmp");
    fs::create_directories(temporary);
    const std::string shared = temporary + "/filesdw_007/";
    std::set<std::string> names;
    for (int run = 0; run < 8; ++run) {
        // Even runs pass the temporary folder bare and odd runs pass it with a trailing slash;
        // both must give the same shape, with no doubled slash before filesdw_007.
        const PreparedFolder folder =
            prepareDownloadFolder(run % 2 == 0 ? temporary : temporary + "/");
        ASSERT_TRUE(folder.usable()) << folder.error;
        EXPECT_TRUE(folder.path.starts_with(shared)) << folder.path;
        EXPECT_TRUE(folder.path.ends_with("/")) << folder.path;
        const std::string name = runName(folder.path, shared);
        // A run's name is 16 lowercase hexadecimal characters; eight calls giving eight distinct
        // names shows each call picks a fresh one.
        EXPECT_EQ(name.size(), 16u) << name;
        EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), std::string::npos) << name;
        EXPECT_EQ(modeOf(folder.path), fs::perms::owner_all) << folder.path;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 8u) << "two runs were given the same folder";
    // The shared folder is private to its owner as well, not only each run's folder inside it.
    EXPECT_EQ(modeOf(shared), fs::perms::owner_all);
}

TEST_F(DownloadFolderTest, ARunRemovesItsOwnFolderOnly) {
    const std::string temporary = sandbox.path("tmp");
    fs::create_directories(temporary);
    const PreparedFolder first = prepareDownloadFolder(temporary);
    const PreparedFolder second = prepareDownloadFolder(temporary);
    ASSERT_TRUE(first.usable() && second.usable());
    // sandbox.write takes a path inside the sandbox, so the sandbox root and its slash are cut
    // off; the first run gets a nested subfolder, so removal has to go deeper than one level.
    sandbox.write(first.path.substr(sandbox.path().size() + 1) + "a/setup.exe", "MZ");
    const std::string kept =
        sandbox.write(second.path.substr(sandbox.path().size() + 1) + "Tool.exe", "MZ");

    removeDownloadFolder(first.path);
    EXPECT_FALSE(fs::exists(first.path));
    EXPECT_EQ(test::ReadFile(kept), "MZ") << "the first run removed the second run's download";
    // Removing the first run's folder leaves the shared folder in place while the second run's
    // folder is still in it.
    EXPECT_TRUE(fs::is_directory(temporary + "/filesdw_007"));

    // The last run to end takes the shared folder with it.
    removeDownloadFolder(second.path);
    EXPECT_FALSE(fs::exists(temporary + "/filesdw_007"));
    EXPECT_TRUE(fs::is_directory(temporary));
}

TEST_F(DownloadFolderTest, APlantedNameIsNotUsed) {
    const std::string elsewhere = sandbox.path("elsewhere");
    fs::create_directories(elsewhere);
    const std::string victim = sandbox.write("elsewhere/keep.txt", "keep");
    struct Case {
        const char* why;
        void (*plant)(const std::string& name, const std::string& target);
    };
    // These are four things someone else could leave at the shared folder's name. In each case the
    // run must go to a sibling named with a dot after filesdw_007 and never work inside the
    // planted one.
    const Case cases[] = {
        {"a link to another folder",
         [](const std::string& name, const std::string& target) {
             fs::create_directory_symlink(target, name);
         }},
        {"a folder that others may write",
         [](const std::string& name, const std::string&) {
             fs::create_directory(name);
             chmod(name.c_str(), 0777);
         }},
        {"a folder that the group may write",
         [](const std::string& name, const std::string&) {
             fs::create_directory(name);
             chmod(name.c_str(), 0770);
         }},
        {"a file", [](const std::string& name, const std::string&) { std::ofstream(name) << "x"; }},
    };
    int index = 0;
    for (const Case& c : cases) {
        // Each case gets its own temporary folder, so one plant never meets another.
        const std::string temporary = sandbox.path("tmp" + std::to_string(index++));
        fs::create_directories(temporary);
        const std::string planted = temporary + "/filesdw_007";
        c.plant(planted, elsewhere);
        const PreparedFolder folder = prepareDownloadFolder(temporary);
        ASSERT_TRUE(folder.usable()) << c.why << ": " << folder.error;
        EXPECT_FALSE(folder.path.starts_with(planted + "/")) << c.why << ": " << folder.path;
        EXPECT_TRUE(folder.path.starts_with(planted + ".")) << c.why << ": " << folder.path;
        EXPECT_EQ(modeOf(folder.path), fs::perms::owner_all) << c.why;
        removeDownloadFolder(folder.path);
        EXPECT_FALSE(fs::exists(folder.path)) << c.why;
        // symlink_status counts a planted link as present without following it.
        EXPECT_TRUE(fs::exists(fs::symlink_status(planted))) << c.why << ": the planted name went";
        EXPECT_EQ(test::ReadFile(victim), "keep") << c.why;
        // elsewhere holds only keep.txt, so exactly one entry means nothing was made through the
        // link.
        EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 1)
            << c.why << ": something was made through the link";
    }
}

TEST_F(DownloadFolderTest, AFolderThatCannotBeMadeIsReported) {
    const std::string missing = sandbox.path("no-such-folder");
    // The temporary folder is not created on the run's behalf: a missing one yields an empty path
    // and an error naming the shared folder that could not be made.
    const PreparedFolder folder = prepareDownloadFolder(missing);
    EXPECT_FALSE(folder.usable());
    EXPECT_EQ(folder.path, "");
    EXPECT_EQ(folder.error, "No se pudo crear la carpeta de descargas en «" + missing +
                                "/filesdw_007»; no se descarga nada.");
}

TEST_F(DownloadFolderTest, ALinkInPlaceOfAFolderToMakeIsRemovedNotFollowed) {
    const std::string target = sandbox.path("target");
    fs::create_directories(target);
    const std::string link = sandbox.path("Tool");
    fs::create_directory_symlink(target, link);
    // The trailing slash asks for a folder; the link at that name is replaced by a real folder,
    // and the target it pointed at stays empty.
    EXPECT_TRUE(createFolder(link + "/"));
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_directory(link));
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_TRUE(fs::is_empty(target));
}

} // namespace
} // namespace quenvo::platform::download_folder_test

#endif
