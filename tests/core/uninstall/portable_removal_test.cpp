/*
 * These tests remove a portable install by its record of placed files. RemovePlacedFiles deletes
 * only the listed paths and sorts them into removed, missing and kept, and it removes the install
 * folder only when nothing else is left in it. AnyPlacedFileThere reports whether any of it is
 * still present.
 */
#include "core/uninstall/portable_removal.h"
#include "support/sandbox.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quenvo::uninstall {
namespace {

namespace fs = std::filesystem;

class PortableRemovalTest : public ::testing::Test {
  protected:
    // The sandbox is declared first, so it is built before the path members that are initialised
    // from it.
    const test::Sandbox sandbox;
    const std::string portables = sandbox.path("drive_c/quenvo_portables");
    const std::string folder = portables + "/Tool";
};

TEST_F(PortableRemovalTest, ExactlyWhatWasPlacedAndTheFolderOnceEmpty) {
    PlacedFiles placed;
    placed.folder = folder;
    placed.files = {
        sandbox.write("drive_c/quenvo_portables/Tool/Tool.exe", "MZ"),
        sandbox.write("drive_c/quenvo_portables/Tool/data/deep/a.dat", "a"),
        sandbox.write("drive_c/quenvo_portables/Tool/Ñandú.txt", "n"),
        sandbox.write("Desktop/Tool.lnk", "L"),
        sandbox.path("drive_c/quenvo_portables/Tool/gone.txt"),
    };
    // What the store did not place stays: beside the program and on the desktop.
    const std::string foreign = sandbox.write("drive_c/quenvo_portables/Other.exe", "MZ");
    const std::string otherLink = sandbox.write("Desktop/Other.lnk", "L");

    const PortableRemoval removal = RemovePlacedFiles(placed);
    EXPECT_EQ(removal.removed.size(), 4U);
    EXPECT_EQ(removal.missing, std::vector<std::string>{placed.files[4]});
    EXPECT_TRUE(removal.kept.empty());
    // The folder goes even though data/deep held a file, so emptied subfolders are removed along
    // with it.
    EXPECT_TRUE(removal.folderRemoved);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(AnyPlacedFileThere(placed));
    EXPECT_TRUE(fs::exists(foreign));
    EXPECT_TRUE(fs::exists(otherLink));
    // The parent folder and the desktop stay, since only the install folder itself may go.
    EXPECT_TRUE(fs::exists(portables));
    EXPECT_TRUE(fs::exists(sandbox.path("Desktop")));
}

TEST_F(PortableRemovalTest, AFolderWithFilesOfTheUsersStays) {
    PlacedFiles placed;
    placed.folder = folder;
    placed.files = {sandbox.write("drive_c/quenvo_portables/Tool/Tool.exe", "MZ"),
                    sandbox.write("drive_c/quenvo_portables/Tool/cfg/a.ini", "a")};
    // A file of the user's in cfg keeps cfg, and with it the install folder.
    const std::string saved = sandbox.write("drive_c/quenvo_portables/Tool/cfg/user.ini", "mine");
    const PortableRemoval removal = RemovePlacedFiles(placed);
    EXPECT_EQ(removal.removed, placed.files);
    EXPECT_FALSE(removal.folderRemoved);
    EXPECT_TRUE(fs::exists(saved));
    // Every listed file was removed, yet this is expected to report true while the folder still
    // stands.
    EXPECT_TRUE(AnyPlacedFileThere(placed));
}

TEST_F(PortableRemovalTest, LinksAreRemovedNotFollowedAndFoldersAreNotFiles) {
    const std::string outside = sandbox.write("elsewhere/keep.txt", "keep");
    fs::create_directories(folder + "/now a folder");
    fs::create_directories(folder);
    std::error_code error;
    // The error_code overload turns a failure to make the link into a skip instead of an
    // exception.
    fs::create_symlink(outside, folder + "/link.txt", error);
    if (error) {
        GTEST_SKIP() << "this system makes no symbolic links here: " << error.message();
    }
    PlacedFiles placed;
    placed.folder = folder;
    placed.files = {folder + "/link.txt", folder + "/now a folder"};
    const PortableRemoval removal = RemovePlacedFiles(placed);
    // The link itself is removed and its target outside is kept, while the listed folder is left
    // and reported as kept.
    EXPECT_EQ(removal.removed, std::vector<std::string>{folder + "/link.txt"});
    EXPECT_EQ(removal.kept, std::vector<std::string>{folder + "/now a folder"});
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::exists(folder + "/now a folder"));
    EXPECT_FALSE(removal.folderRemoved);
}

} // namespace
} // namespace quenvo::uninstall
