// The bytes that run are the bytes that were verified: a package changed after its
// download is refused, and one changed while it is in use cannot reach the program (it is
// held shut on Windows; a private copy runs elsewhere).
#include "core/catalogue/catalogue_trust.h"
#include "core/install/install_executor.h"
#include "core/install/verified_use.h"
#include "core/jobs/install_job.h"
#include "support/job_status_print.h"
#include "support/sandbox.h"
#include "support/zip_maker.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quenvo::install {
namespace {

namespace fs = std::filesystem;

class VerifiedUseTest : public test::SandboxTest {
  protected:
    void SetUp() override {
        fs::create_directories(sandbox.path("dl"));
        folders.downloadFolder = sandbox.path("dl") + "/";
        folders.portableProgramsFolder = sandbox.path("portables") + "/";
        folders.separator = '/';
    }

    // Runs a plan whose program, when started, first tries to change the original
    // package (as another program of the user might), then reads the file it was given.
    InstallResult run(const std::string& kind, const std::string& expected) {
        const std::optional<InstallPlan> plan = PlanInstall({"setup.exe", kind, "/S"}, folders);
        EXPECT_TRUE(plan);
        InstallOperations operations;
        operations.createFolder = [](const std::string&) { return true; };
        operations.startProgramAndWait = [this](const std::string& program,
                                                const std::string& parameters) {
            started.push_back(program + " " + parameters);
            if (std::FILE* file = std::fopen(package().c_str(), "ab")) {
                std::fputs("planted", file);
                writesWhileInUse += std::fclose(file) == 0 ? 1 : 0;
            }
            ranBytes = test::ReadFile(program == "C:\\Windows\\System32\\msiexec.exe"
                                          ? parameters.substr(4, parameters.find('"', 4) - 4)
                                          : program);
            return std::optional<int>(0);
        };
        operations.useVerified = [this, expected](const std::string& path) {
            return UseVerified(path, expected, sandbox.path("dl"));
        };
        return ExecuteInstallPlan(*plan, operations);
    }
    std::string package() const { return sandbox.path("dl/setup.exe"); }

    InstallFolders folders;
    std::vector<std::string> started;
    std::string ranBytes;
    int writesWhileInUse = 0;
};

TEST_F(VerifiedUseTest, AChangedPackageIsRefusedAndAnUnchangedOneRunsAsVerified) {
    const std::string verified = "MZ verified setup";
    const std::string sum = Sha256Hex(verified);
    for (const std::string kind : {"1", "2", "3"}) {
        SCOPED_TRACE(kind);
        started.clear();
        ranBytes.clear();
        writesWhileInUse = 0;

        // Changed after its download and check: never started.
        sandbox.write("dl/setup.exe", verified + " and then changed");
        const InstallResult changed = run(kind, sum);
        EXPECT_EQ(changed.status, JobStatus::Failed);
        EXPECT_EQ(changed.note, kChangedAfterCheckNote);
        EXPECT_TRUE(started.empty());

        // Unchanged: it runs, and what runs is the verified bytes, whatever is written to
        // the download meanwhile.
        sandbox.write("dl/setup.exe", verified);
        const InstallResult kept = run(kind, sum);
        EXPECT_EQ(kept.status, JobStatus::Succeeded);
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(ranBytes, verified);
        if (platform::heldFileShutsOutWriters()) {
            EXPECT_EQ(writesWhileInUse, 0) << "the held package cannot be written";
        }
    }
    // No private copy outlives its use.
    for (const auto& entry : fs::directory_iterator(sandbox.path("dl"))) {
        EXPECT_EQ(entry.path().filename().string().rfind("verificado-", 0), std::string::npos)
            << entry.path();
    }
}

TEST_F(VerifiedUseTest, ArchivesAndPortableCopiesUseTheVerifiedBytes) {
    // Kind "4": the archive is checked, and the setup runs from the files taken out of the
    // checked bytes. Kind "p3": the portable program is copied from the checked bytes.
    test::MakeZip(sandbox.path("dl/pack.zip"), {{"pack.exe", "MZ from the archive"}});
    const std::string zipSum = Sha256Hex(test::ReadFile(sandbox.path("dl/pack.zip")));
    InstallOperations operations = SystemInstallOperations([] { return std::string(); });
    std::string ran;
    std::string ranFrom;
    operations.startProgramAndWait = [&](const std::string& program, const std::string&) {
        ran = test::ReadFile(program);
        ranFrom = program;
        return std::optional<int>(0);
    };
    operations.useVerified = [&](const std::string& path) {
        return UseVerified(path, path.ends_with(".zip") ? zipSum : Sha256Hex("MZ portable"),
                           sandbox.path("dl"));
    };
    const auto archivePlan = PlanInstall({"pack.zip", "4", ""}, folders);
    EXPECT_EQ(ExecuteInstallPlan(*archivePlan, operations).status, JobStatus::Succeeded);
    EXPECT_EQ(ran, "MZ from the archive");
    // Taken out into a private folder of its own in the download folder, not beside it.
    EXPECT_TRUE(ranFrom.starts_with(folders.downloadFolder + "extraido-")) << ranFrom;
    EXPECT_FALSE(fs::exists(sandbox.path("dl/pack.exe")));

    sandbox.write("dl/pack.zip", "changed after its check");
    ran.clear();
    const InstallResult changedArchive = ExecuteInstallPlan(*archivePlan, operations);
    EXPECT_EQ(changedArchive.status, JobStatus::Failed);
    EXPECT_EQ(changedArchive.note, kChangedAfterCheckNote);
    EXPECT_TRUE(ran.empty());

    sandbox.write("dl/tool.exe", "MZ portable");
    const auto portablePlan = PlanInstall({"tool.exe", "p3", ""}, folders);
    EXPECT_EQ(ExecuteInstallPlan(*portablePlan, operations).status, JobStatus::Succeeded);
    EXPECT_EQ(test::ReadFile(sandbox.path("portables/tool/tool.exe")), "MZ portable");

    sandbox.write("dl/tool.exe", "MZ portable, changed");
    const InstallResult changed = ExecuteInstallPlan(*portablePlan, operations);
    EXPECT_EQ(changed.status, JobStatus::Failed);
    EXPECT_EQ(changed.note, kChangedAfterCheckNote);
}

TEST_F(VerifiedUseTest, APackageThatCannotBeReadIsRefused) {
    EXPECT_FALSE(
        UseVerified(sandbox.path("dl/missing.exe"), std::string(64, '0'), sandbox.path("dl")));
    sandbox.write("dl/tool.exe", "bytes");
    const auto held = UseVerified(sandbox.path("dl/tool.exe"), {}, sandbox.path("dl"));
    ASSERT_TRUE(held) << "held without a sum to compare";
    EXPECT_EQ(test::ReadFile(held->path()), "bytes");
}

} // namespace
} // namespace quenvo::install
