// An archive that holds a setup program: its files are taken out into a private folder of
// their own, and what starts is what the archive held. A file changed between its
// extraction and the start stops the setup; every file stays held until the setup ends.
#include "core/catalogue/catalogue_trust.h"
#include "core/install/extracted_setup.h"
#include "core/install/install_executor.h"
#include "core/jobs/install_job.h"
#include "platform/held_file.h"
#include "support/job_status_print.h"
#include "support/sandbox.h"
#include "support/zip_maker.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace quenvo::install {
namespace {

namespace fs = std::filesystem;

class ExtractedSetupTest : public test::SandboxTest {
  protected:
    void SetUp() override {
        fs::create_directories(sandbox.path("dl"));
        test::MakeZip(sandbox.path("dl/pack.zip"), {{"pack.exe", "MZ the archive's setup"},
                                                    {"data.dll", "MZ the archive's library"},
                                                    {"sub/readme.txt", "léame"}});
    }

    // Carries out the kind "4" job for pack.zip with the machine's own operations; `meddle`
    // runs between the extraction and the start, as another program might, and `whileRunning`
    // stands for the started setup.
    InstallResult run(const std::function<void(const ExtractedSetup&)>& meddle,
                      const std::function<void(const std::string&)>& whileRunning = {}) {
        const std::optional<InstallPlan> plan = PlanInstall({"pack.zip", "4", "/S"}, folders);
        EXPECT_TRUE(plan);
        InstallOperations operations = SystemInstallOperations([] { return std::string(); });
        const auto extract = operations.extractSetup;
        operations.extractSetup = [&, extract](const std::string& archive,
                                               const std::string& folder) {
            std::optional<ExtractedSetup> setup = extract(archive, folder);
            if (setup) {
                extracted = *setup;
                if (meddle) {
                    meddle(*setup);
                }
            }
            return setup;
        };
        operations.startProgramAndWait = [&](const std::string& program, const std::string&) {
            started.push_back(program);
            ran = test::ReadFile(program);
            if (whileRunning) {
                whileRunning(program);
            }
            return std::optional<int>(0);
        };
        return ExecuteInstallPlan(*plan, operations);
    }

    std::string file(const std::string& name) const { return extracted.folder + name; }

    InstallFolders folders{sandbox.path("dl") + "/", sandbox.path("portables") + "/", '/'};
    ExtractedSetup extracted;
    std::vector<std::string> started;
    std::string ran;
};

void Overwrite(const std::string& path, const std::string& content, const char* mode) {
    std::FILE* out = std::fopen(path.c_str(), mode);
    ASSERT_NE(out, nullptr) << path;
    std::fputs(content.c_str(), out);
    std::fclose(out);
}

TEST_F(ExtractedSetupTest, AFileChangedAfterItsExtractionStopsTheSetup) {
    struct Case {
        const char* what;
        std::function<void()> meddle;
    };
    const Case cases[] = {
        {"the setup program replaced by another file",
         [this] {
             const std::string other = file("other.exe");
             Overwrite(other, "MZ someone else's program", "wb");
             std::error_code error;
             fs::rename(other, file("pack.exe"), error);
             EXPECT_FALSE(error) << error.message();
         }},
        {"the setup program rewritten in place",
         [this] { Overwrite(file("pack.exe"), "MZ planted", "r+b"); }},
        {"a library beside it grown", [this] { Overwrite(file("data.dll"), " and more", "ab"); }},
        {"a file in a sub-folder changed",
         [this] { Overwrite(file("sub/readme.txt"), "otra cosa", "wb"); }},
        {"a library removed", [this] { fs::remove(file("data.dll")); }},
        {"the setup program swapped for a link to the same bytes",
         [this] {
             const std::string copy = sandbox.write("outside/pack.exe", "MZ the archive's setup");
             fs::remove(file("pack.exe"));
             std::error_code error;
             fs::create_symlink(copy, file("pack.exe"), error);
             if (error) {
                 // No links for Windows programs under Wine: the file is simply gone.
                 Overwrite(file("pack.exe"), "MZ the archive's setup, again", "wb");
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        started.clear();
        const InstallResult result = run([&](const ExtractedSetup&) { c.meddle(); });
        EXPECT_EQ(result.status, JobStatus::Failed);
        EXPECT_EQ(result.note, kChangedAfterCheckNote);
        EXPECT_TRUE(started.empty());
        fs::remove_all(sandbox.path("outside"));
    }

    // Left alone, the setup runs from the private folder, as the archive held it.
    started.clear();
    const InstallResult result = run([](const ExtractedSetup&) {});
    EXPECT_EQ(result.status, JobStatus::Succeeded);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], file("pack.exe"));
    EXPECT_EQ(ran, "MZ the archive's setup");
}

// The files this process has open, by their paths (where the system lists them).
std::set<std::string> OpenFiles() {
    std::set<std::string> open;
    std::error_code error;
    for (fs::directory_iterator it("/proc/self/fd", error), end; !error && it != end;
         it.increment(error)) {
        std::error_code unreadable;
        const fs::path target = fs::read_symlink(it->path(), unreadable);
        if (!unreadable) {
            open.insert(target.string());
        }
    }
    return open;
}

TEST_F(ExtractedSetupTest, EveryExtractedFileIsHeldInAPrivateFolderUntilTheSetupEnds) {
    std::vector<std::string> files;
    std::vector<std::string> notHeld;
    bool privateFolder = false;
    const InstallResult result = run({}, [&](const std::string&) {
        for (const ExtractedFile& written : extracted.files) {
            const std::string path = fs::canonical(written.path).string();
            files.push_back(fs::relative(path, fs::canonical(extracted.folder)).generic_string());
            if (platform::heldFileShutsOutWriters()) {
                // Windows: nobody can write, rename or remove a held file.
                std::FILE* writer = std::fopen(written.path.c_str(), "ab");
                if (writer != nullptr) {
                    std::fclose(writer);
                    notHeld.push_back(path);
                }
                std::error_code error;
                fs::rename(written.path, written.path + ".moved", error);
                if (!error) {
                    notHeld.push_back(path + " (renamed)");
                }
            } else if (OpenFiles().count(path) == 0) {
                // POSIX systems have no share modes: the hold is an open descriptor, and the
                // folder's mode keeps everyone else out.
                notHeld.push_back(path);
            }
        }
        const auto mode = fs::status(extracted.folder).permissions();
        privateFolder = platform::heldFileShutsOutWriters() ||
                        (mode & (fs::perms::group_all | fs::perms::others_all)) == fs::perms::none;
    });
    EXPECT_EQ(result.status, JobStatus::Succeeded);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"data.dll", "pack.exe", "sub/readme.txt"}));
    EXPECT_TRUE(notHeld.empty()) << notHeld.front();
    EXPECT_TRUE(privateFolder);
    // A new folder inside the download folder, not the download folder itself.
    EXPECT_TRUE(extracted.folder.starts_with(folders.downloadFolder + "extraido-"))
        << extracted.folder;
    EXPECT_FALSE(fs::exists(sandbox.path("dl/pack.exe")));

    // Once the setup has ended the holds are gone.
    const std::set<std::string> open = OpenFiles();
    for (const ExtractedFile& written : extracted.files) {
        EXPECT_EQ(open.count(fs::canonical(written.path).string()), 0u) << written.path;
        std::FILE* writer = std::fopen(written.path.c_str(), "ab");
        EXPECT_NE(writer, nullptr) << written.path;
        if (writer != nullptr) {
            std::fclose(writer);
        }
    }
}

TEST_F(ExtractedSetupTest, TheHashesAreThoseOfTheBytesWritten) {
    const std::optional<ExtractedSetup> setup =
        ExtractSetupArchive(sandbox.path("dl/pack.zip"), sandbox.path("dl"));
    ASSERT_TRUE(setup);
    ASSERT_EQ(setup->files.size(), 3u);
    for (const ExtractedFile& written : setup->files) {
        EXPECT_EQ(written.sha256, Sha256Hex(test::ReadFile(written.path))) << written.path;
    }
    EXPECT_TRUE(HoldExtractedFiles(setup->files));

    // A damaged archive leaves no folder behind.
    test::MakeZip(sandbox.path("dl/bad.zip"), {{"../pack.exe", "MZ"}});
    EXPECT_FALSE(ExtractSetupArchive(sandbox.path("dl/bad.zip"), sandbox.path("dl/empty")));
    fs::create_directories(sandbox.path("dl/empty"));
    EXPECT_FALSE(ExtractSetupArchive(sandbox.path("dl/bad.zip"), sandbox.path("dl/empty")));
    EXPECT_TRUE(fs::is_empty(sandbox.path("dl/empty")));
}

} // namespace
} // namespace quenvo::install
