// The machine's folders on Windows: the program's folder, the "temp" variable, the run's
// download folder, who may change the store's folders, folder creation and removal, in wide
// characters.
#include "platform/folders.h"
#include "platform/formats/folder_acl.h"
#include "platform/win32/folder_security.h"
#include "support/sandbox.h"
#include "win_test_support.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sddl.h>

namespace quenvo {
namespace {

namespace fs = std::filesystem;

using FoldersWin32Test = test::SandboxTest;

// The portables folder is fixed. The program folder is the executable's folder, including its
// trailing backslash.
TEST_F(FoldersWin32Test, FixedFolders) {
    EXPECT_EQ(platform::pathSeparator(), '\\');
    EXPECT_EQ(platform::portableProgramsFolder(), "c:\\quenvo_portables\\");
    wchar_t module[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
    const std::wstring exe(module, length);
    EXPECT_EQ(platform::programFolder(),
              platform::win32::narrow(exe.substr(0, exe.find_last_of(L'\\') + 1)));
}

// Environment names are not case sensitive on Windows, so setting "TeMp" replaces TEMP. The wide Ñ
// comes back as its UTF-8 bytes. With TEMP unset the result is empty. The saved value is put back
// at the end.
TEST_F(FoldersWin32Test, TheTempVariableInAnyLetterCase) {
    const std::string saved = test::Environment(L"TEMP");
    SetEnvironmentVariableW(L"TeMp", L"C:\\Temporal \u00d1");
    EXPECT_EQ(platform::temporaryFolder(), "C:\\Temporal \xc3\x91");
    SetEnvironmentVariableW(L"TEMP", nullptr);
    EXPECT_EQ(platform::temporaryFolder(), "");
    SetEnvironmentVariableW(L"TEMP", platform::win32::widen(saved).c_str());
}

// The rules a folder found on disk is judged by, applied to what Windows reads back.
bool onlyOwnersMayChange(const std::string& folder) {
    // False when the folder's security cannot be read. Otherwise the folder is judged against the
    // running user's SID.
    const std::optional<formats::FolderSecurity> security =
        platform::win32::folderSecurity(platform::win32::widen(folder));
    return security && formats::folderIsSafe(*security, platform::win32::runningUserSid());
}

// A folder given the SDDL list `sddl` after it was made, as someone else might leave it. Set
// afterwards rather than at creation: Wine narrows a new folder's list by the umask.
void plantFolder(const std::string& folder, const wchar_t* sddl) {
    // CreateDirectoryW fails if the folder already exists, so each planted folder must be new.
    const std::wstring wide = platform::win32::widen(folder);
    ASSERT_TRUE(CreateDirectoryW(wide.c_str(), nullptr)) << folder;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // "D:P" is a protected DACL. "(A;OICI;FA;;;WD)" gives full access to Everyone, inherited by
    // files and subfolders, so the folder is one that others may change.
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1,
                                                                     &descriptor, nullptr));
    const bool set = SetFileSecurityW(wide.c_str(), DACL_SECURITY_INFORMATION, descriptor) != 0;
    // The descriptor is freed before the assertion, so a failed SetFileSecurityW does not leak it.
    LocalFree(descriptor);
    ASSERT_TRUE(set) << folder;
}

// Writes a file by its UTF-8 path.
std::string writeFile(const std::string& path, const std::string& content) {
    // Parent folders are made first. PathOf turns the UTF-8 path into one the filesystem library
    // takes.
    fs::create_directories(test::PathOf(path).parent_path());
    std::ofstream(test::PathOf(path), std::ios::binary) << content;
    return path;
}

// The temporary folder name holds a non-ASCII character, so the UTF-8 handling is tested too.
TEST_F(FoldersWin32Test, EachRunDownloadsIntoAFolderOfItsOwn) {
    const std::string temporary = sandbox.path("T\xc3\xa9mp");
    fs::create_directories(test::PathOf(temporary));
    const std::string shared = temporary + "\\filesdw_007\\";
    const platform::PreparedFolder first = platform::prepareDownloadFolder(temporary);
    // With and without a trailing backslash, the temporary folder leads to the same shared folder.
    const platform::PreparedFolder second = platform::prepareDownloadFolder(temporary + "\\");
    for (const platform::PreparedFolder* folder : {&first, &second}) {
        ASSERT_TRUE(folder->usable()) << folder->error;
        // Each run's folder is the shared folder plus 16 characters and a trailing backslash, for
        // example "...\filesdw_007\0123456789abcdef\", which is 17 characters longer.
        ASSERT_EQ(folder->path.size(), shared.size() + 17) << folder->path;
        EXPECT_TRUE(folder->path.starts_with(shared)) << folder->path;
        // The first character that is not a lowercase hex digit must be that trailing backslash,
        // at the last index.
        EXPECT_EQ(folder->path.find_first_not_of("0123456789abcdef", shared.size()),
                  folder->path.size() - 1)
            << folder->path;
        EXPECT_TRUE(platform::folderExists(folder->path));
        EXPECT_TRUE(onlyOwnersMayChange(folder->path)) << folder->path;
    }
    EXPECT_NE(first.path, second.path);
    // The shared parent is checked as well as each run's own folder.
    EXPECT_TRUE(onlyOwnersMayChange(shared));

    // The first run's folder holds a subfolder; the second's holds a file that must survive
    // removal of the first.
    writeFile(first.path + "sub\\setup.exe", "MZ");
    const std::string kept = writeFile(second.path + "Tool.exe", "MZ");
    platform::removeDownloadFolder(first.path);
    EXPECT_FALSE(fs::exists(test::PathOf(first.path)));
    EXPECT_TRUE(fs::is_regular_file(test::PathOf(kept))) << "one run removed another's download";
    // Once the last run's folder is gone, the empty shared folder goes with it, but the temporary
    // folder stays.
    platform::removeDownloadFolder(second.path);
    EXPECT_FALSE(fs::exists(test::PathOf(shared)));
    EXPECT_TRUE(fs::exists(test::PathOf(temporary)));
}

TEST_F(FoldersWin32Test, TheStoresFoldersAreMadeForTheirOwnersOnly) {
    using formats::FolderKind;
    // The last argument is false, so the run may not take back a folder that others may change.
    // The returned path gains a trailing backslash.
    for (const FolderKind kind : {FolderKind::Private, FolderKind::Portables}) {
        const std::string folder =
            sandbox.path(kind == FolderKind::Private ? "datos" : "portables");
        const platform::PreparedFolder made =
            platform::win32::prepareProtectedFolder(platform::win32::widen(folder), kind, false);
        ASSERT_TRUE(made.usable()) << made.error;
        EXPECT_EQ(made.path, folder + "\\");
        EXPECT_TRUE(onlyOwnersMayChange(folder)) << folder;
        // Made by this run, it is used again by a run that may not take anything back.
        EXPECT_EQ(
            platform::win32::prepareProtectedFolder(platform::win32::widen(folder), kind, false)
                .path,
            folder + "\\");
    }
}

TEST_F(FoldersWin32Test, AFolderOthersMayChangeIsRefusedOrTakenBack) {
    const std::string folder = sandbox.path("abierta \xc3\xb1");
    plantFolder(folder, L"D:P(A;OICI;FA;;;WD)(A;OICI;FA;;;SY)");
    // The folder must read back as open; otherwise the refusal tested below would mean nothing.
    ASSERT_FALSE(onlyOwnersMayChange(folder)) << "the planted folder reads back as closed";
    const std::wstring wide = platform::win32::widen(folder);

    const platform::PreparedFolder refused =
        platform::win32::prepareProtectedFolder(wide, formats::FolderKind::Private, false);
    // Refused: the path is empty, the message names the folder with its trailing backslash, and
    // the folder's rights are left as planted.
    EXPECT_FALSE(refused.usable());
    EXPECT_EQ(refused.path, "");
    EXPECT_EQ(refused.error, "La carpeta \xc2\xab" + folder +
                                 "\\\xc2\xbb es de otro usuario o la pueden modificar otros "
                                 "usuarios; no se usa.");
    EXPECT_FALSE(onlyOwnersMayChange(folder)) << "a run that may not take it back changed it";

    // With true, the same folder is taken back and afterwards only its owners may change it.
    const platform::PreparedFolder retaken =
        platform::win32::prepareProtectedFolder(wide, formats::FolderKind::Private, true);
    ASSERT_TRUE(retaken.usable()) << retaken.error;
    EXPECT_EQ(retaken.path, folder + "\\");
    EXPECT_TRUE(onlyOwnersMayChange(folder));

    // The same through the download folder, as this run stands: elevated, it takes the
    // shared folder back; otherwise it refuses it.
    const std::string temporary = sandbox.path("temporal");
    fs::create_directories(test::PathOf(temporary));
    // The shared download folder is planted open before any run makes it. The result depends on
    // whether this test runs elevated.
    plantFolder(temporary + "\\filesdw_007", L"D:P(A;OICI;FA;;;WD)(A;OICI;FA;;;SY)");
    const platform::PreparedFolder download = platform::prepareDownloadFolder(temporary);
    if (platform::win32::runIsElevated()) {
        ASSERT_TRUE(download.usable()) << download.error;
        EXPECT_TRUE(download.path.starts_with(temporary + "\\filesdw_007\\"));
        EXPECT_TRUE(onlyOwnersMayChange(temporary + "\\filesdw_007"));
    } else {
        EXPECT_FALSE(download.usable());
        EXPECT_TRUE(download.error.starts_with("La carpeta \xc2\xab" + temporary))
            << download.error;
    }
}

TEST_F(FoldersWin32Test, TheReportsFolderIsTheStoresOwnOrOneNobodyElseMayChange) {
    // An empty argument chooses the store's own "reports" folder under its data folder.
    const platform::PreparedFolder own = platform::prepareReportFolder({});
    ASSERT_TRUE(own.usable()) << own.error;
    EXPECT_EQ(own.path, platform::storeDataFolder() + "reports\\");
    // The folder is checked by its name without the trailing backslash.
    EXPECT_TRUE(onlyOwnersMayChange(own.path.substr(0, own.path.size() - 1)));
    // As the scheduled task names it: the scheduler passes the variable as written.
    EXPECT_EQ(platform::prepareReportFolder("%ProgramData%\\Quenvo\\reports").path, own.path);
    // reportFolder gives the same path as the prepared folder.
    EXPECT_EQ(platform::reportFolder(), own.path);

    // Another folder is made closed, and one that others may change is refused, also by an
    // elevated run: the caller chose it, and the run does not take it over.
    const std::string fresh = sandbox.path("informes");
    const platform::PreparedFolder made = platform::prepareReportFolder(fresh);
    ASSERT_TRUE(made.usable()) << made.error;
    EXPECT_EQ(made.path, fresh + "\\");
    EXPECT_TRUE(onlyOwnersMayChange(fresh));
    // Planted open, so the refusal below is tested against a folder that others may change, and
    // its rights must stay as planted.
    const std::string open = sandbox.path("informes abiertos");
    plantFolder(open, L"D:P(A;OICI;FA;;;WD)(A;OICI;FA;;;SY)");
    const platform::PreparedFolder refused = platform::prepareReportFolder(open);
    EXPECT_FALSE(refused.usable());
    EXPECT_FALSE(onlyOwnersMayChange(open)) << "the run changed a folder it was only given";
}

// A file sits where the shared download folder should be. The error names the path with a trailing
// backslash, and the file is left with its content.
TEST_F(FoldersWin32Test, AFileInPlaceOfAFolderIsRefused) {
    const std::string temporary = sandbox.path("otro");
    sandbox.write("otro\\filesdw_007", "planted");
    const platform::PreparedFolder download = platform::prepareDownloadFolder(temporary);
    EXPECT_FALSE(download.usable());
    EXPECT_EQ(download.error,
              "\xc2\xab" + temporary + "\\filesdw_007\\\xc2\xbb no es una carpeta; no se usa.");
    EXPECT_EQ(test::ReadFile(temporary + "\\filesdw_007"), "planted");
}

// Creates one level only. An existing folder counts as success, a missing parent fails without
// creating it, and a file path fails and stays a file.
TEST_F(FoldersWin32Test, CreatingOneLevel) {
    const std::string folder = sandbox.path("Nueva carpeta \xc3\xb1");
    EXPECT_TRUE(platform::createFolder(folder));
    EXPECT_TRUE(platform::folderExists(folder));
    EXPECT_TRUE(platform::createFolder(folder)); // already there
    EXPECT_FALSE(platform::createFolder(sandbox.path("a\\b\\c")));
    EXPECT_FALSE(platform::folderExists(sandbox.path("a")));
    const std::string file = sandbox.write("file", "x");
    EXPECT_FALSE(platform::createFolder(file));
    EXPECT_FALSE(platform::folderExists(file));
}

// The tree holds nested folders with non-ASCII names and a read-only file, and all of it must go.
// A trailing backslash on the root is accepted.
TEST_F(FoldersWin32Test, DeletingATree) {
    const std::string root = sandbox.path("filesdw_007");
    sandbox.write("filesdw_007\\a.exe", "a");
    sandbox.write("filesdw_007\\sub \xc3\xb1\\b.zip", "b");
    sandbox.write("filesdw_007\\sub \xc3\xb1\\deeper\\c.txt", "c");
    const std::string readOnly = sandbox.write("filesdw_007\\locked.txt", "r");
    SetFileAttributesW(test::PathOf(readOnly).c_str(), FILE_ATTRIBUTE_READONLY);
    const std::string outside = sandbox.write("outside.txt", "keep");
    platform::deleteFolderTree(root + "\\");
    EXPECT_FALSE(fs::exists(test::PathOf(root)));
    EXPECT_EQ(test::ReadFile(outside), "keep");
    // Nothing there: nothing happens.
    platform::deleteFolderTree(root);
    platform::deleteFolderTree(outside);
    EXPECT_TRUE(fs::exists(test::PathOf(outside)));
}

} // namespace
} // namespace quenvo
