// Removals carried out by real Windows programs under the real Wine: an uninstaller that
// re-launches itself from a copy and does its work there, the same one waiting for an answer
// until its time limit, and a Windows Installer package removed by its product code.
#include "core/install/install_plan.h"
#include "core/uninstall/uninstall_run.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "support/sandbox.h"
#include "support/wine.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

namespace quenvo::uninstall {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kRelaunchedName = "Quenvo Relaunched Uninstaller";

class UninstallWineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test::WineInstalled()) {
            GTEST_SKIP() << "Wine is not installed (scripts/install-deps.sh --wine): removals by "
                            "real Windows programs are not tested";
        }
    }

    // The relaunching uninstaller in the prefix's program folder, with its entry and payload
    // written by itself; the path of its payload.
    std::string installRelaunched() {
        const fs::path folder = fs::path(sandbox.path("prefix")) / "drive_c/Program Files/Relaunch";
        fs::create_directories(folder);
        const fs::path program = folder / "relaunched_uninstaller.exe";
        fs::copy_file(test::BesideTheTests("relaunched_uninstaller.exe"), program,
                      fs::copy_options::overwrite_existing);
        const platform::ProgramEnd end =
            platform::startProgramWithin(program.string(), "register", 120s);
        EXPECT_EQ(end.exitCode, std::optional<int>(0));
        return (folder / "payload.txt").string();
    }

    static std::optional<UninstallEntry> listed(const std::string& name) {
        const auto registry = platform::createRegistryReader();
        for (UninstallEntry& entry : ScanAllUninstallEntries(*registry)) {
            if (entry.program.Name == name) {
                return entry;
            }
        }
        return std::nullopt;
    }

    const test::Sandbox sandbox;
    const test::ScopedEnv prefix{"WINEPREFIX", sandbox.path("prefix")};
    const test::ScopedEnv quiet{"WINEDEBUG", "-all"};
    const test::ScopedEnv noExtras{"WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d"};
};

// One prefix for the whole story: each new one costs Wine's start-up.
TEST_F(UninstallWineTest, AnUninstallerThatRelaunchesItselfIsWaitedForWholly) {
    const std::string payload = installRelaunched();
    const std::optional<UninstallEntry> entry = listed(kRelaunchedName);
    ASSERT_TRUE(entry);
    ASSERT_TRUE(fs::exists(payload));
    const std::string program =
        fs::path(payload).parent_path().append("relaunched_uninstaller.exe").string();

    // Its own command without /S: its copy waits for a person until the limit ends it.
    UninstallDecision asking;
    asking.way = UninstallWay::QuietCommand;
    asking.command = SplitCommand(entry->uninstallString);
    const UninstallResult hung = RunUninstall(asking, *entry, SystemUninstallOperations(4s));
    EXPECT_EQ(hung.status, UninstallStatus::Failed);
    EXPECT_TRUE(hung.timedOut);
    EXPECT_EQ(hung.note, "El desinstalador no terminó en 4 s y se detuvo");
    EXPECT_TRUE(fs::exists(payload));
    EXPECT_TRUE(listed(kRelaunchedName));

    // Limited to one second, the silent copy is still at work (the first process exits at
    // once): the whole tree is ended, so the payload stays.
    const platform::ProgramEnd cut =
        platform::startProgramWithin(program, "/S", 1s, platform::WaitFor::AllProcesses);
    EXPECT_TRUE(cut.timedOut);
    EXPECT_FALSE(cut.exitCode);
    EXPECT_TRUE(fs::exists(payload));
    EXPECT_TRUE(listed(kRelaunchedName));

    // Recognised as NSIS from its file: started with /S, and reported removed only once the
    // copy has removed it, three seconds after the first process ended.
    const UninstallDecision decision = DecideUninstall(*entry, &InstallerFamilyOfProgram);
    ASSERT_EQ(decision.way, UninstallWay::FamilySwitch);
    EXPECT_EQ(decision.family, InstallerFamily::Nsis);
    EXPECT_EQ(decision.command.parameters, "/S");
    const auto started = std::chrono::steady_clock::now();
    const UninstallResult result = RunUninstall(decision, *entry, SystemUninstallOperations(120s));
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(result.status, UninstallStatus::Uninstalled) << result.note;
    EXPECT_EQ(result.exitCode, std::optional<std::uint32_t>(0));
    EXPECT_GE(took, 3s);
    EXPECT_FALSE(fs::exists(payload));
    EXPECT_FALSE(listed(kRelaunchedName));
}

TEST_F(UninstallWineTest, AWindowsInstallerPackageIsRemovedByItsProductCode) {
    const std::string package = test::BesideTheTests("quenvo_prueba.msi");
    if (!fs::exists(package)) {
        GTEST_SKIP() << "wixl was not installed when the tests were built: the removal of a "
                        "Windows Installer package is not tested";
    }
    const platform::ProgramEnd installed =
        platform::startProgramWithin(install::kMsiexecPath, "/i \"" + package + "\" /qn", 300s);
    ASSERT_EQ(installed.exitCode, std::optional<int>(0));
    const std::optional<UninstallEntry> entry = listed("Quenvo Prueba MSI");
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->windowsInstaller);
    ASSERT_TRUE(ProductCode(entry->keyName));

    const UninstallDecision decision = DecideUninstall(*entry, &InstallerFamilyOfProgram);
    ASSERT_EQ(decision.way, UninstallWay::WindowsInstaller);
    EXPECT_EQ(decision.command.parameters, "/x " + entry->keyName + " /qn /norestart");
    const UninstallResult removed = RunUninstall(decision, *entry, SystemUninstallOperations(300s));
    EXPECT_EQ(removed.status, UninstallStatus::Uninstalled) << removed.note;
    EXPECT_FALSE(listed("Quenvo Prueba MSI"));

    // Asked again, the Windows Installer knows no such product.
    const UninstallResult again = RunUninstall(decision, *entry, SystemUninstallOperations(300s));
    EXPECT_EQ(again.status, UninstallStatus::NotInstalled) << again.note;
    EXPECT_EQ(again.exitCode, std::optional<std::uint32_t>(1605));
}

} // namespace
} // namespace quenvo::uninstall
