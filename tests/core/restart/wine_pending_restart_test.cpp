// Pending restarts in a real Wine prefix: a rename that a Windows program queued with
// MoveFileExW(..., MOVEFILE_DELAY_UNTIL_REBOOT) is a marker until the prefix starts again;
// the prefix starts with its wineserver, whose start is the machine's boot time while it
// runs, and that start carries the rename out and ends what the store recorded before it.
#include "core/restart/pending_restart.h"
#include "core/store/store.h"
#include "platform/boot_time.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "support/sandbox.h"
#include "support/wine.h"

#include <algorithm>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace quenvo {
namespace {

namespace fs = std::filesystem;
using std::chrono::system_clock;

std::string WindowsFormOf(const std::string& hostPath) {
    std::string path = "Z:" + hostPath;
    for (char& c : path) {
        c = c == '/' ? '\\' : c;
    }
    return path;
}

PendingRestart PrefixRestart(const StoreState& state) {
    const auto registry = platform::createRegistryReader();
    return FindPendingRestart(*registry, state, platform::machineBootTime());
}

TEST(WinePendingRestartTest, AQueuedRenameWaitsForThePrefixToStartAgain) {
    if (!test::WineInstalled()) {
        GTEST_SKIP() << "Wine is not installed (scripts/install-deps.sh --wine): a rename queued "
                        "for the next start is not tested";
    }
    const test::Sandbox sandbox;
    const test::ScopedEnv prefix{"WINEPREFIX", sandbox.path("prefix")};
    const test::ScopedEnv quiet{"WINEDEBUG", "-all"};
    const test::ScopedEnv noExtras{"WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d"};
    const std::string program = sandbox.path("queue_rename.exe");
    fs::copy_file(test::BesideTheTests("queue_rename.exe"), program);
    const std::string from = sandbox.write("antes.txt", "nuevo");
    const std::string to = sandbox.path("despues.txt");

    ASSERT_EQ(platform::startProgramAndWait(program, "queue \"" + WindowsFormOf(from) + "\" \"" +
                                                         WindowsFormOf(to) + "\""),
              0);
    // The program has ended and its wineserver with it: the registry file holds the rename.
    PendingRestart restart = PrefixRestart({});
    EXPECT_EQ(restart.markers, std::vector<RestartMarker>{RestartMarker::FileRenames});
    EXPECT_TRUE(fs::exists(from));
    EXPECT_FALSE(fs::exists(to));

    // The store recorded an installer's restart before the prefix starts again.
    StoreState state;
    state.restartRequested =
        RestartRequest{std::chrono::duration_cast<std::chrono::seconds>(
                           (system_clock::now() - std::chrono::seconds(2)).time_since_epoch())
                           .count(),
                       "lector.msi"};
    const auto beforeStart = system_clock::now();
    std::future<std::optional<int>> holding = std::async(std::launch::async, [&program] {
        return platform::startProgramAndWait(program, "hold 8");
    });
    // While the prefix runs, its boot time is its wineserver's start, which stays put.
    std::optional<system_clock::time_point> boot;
    for (int tries = 0;
         tries < 100 && !(boot && *boot < system_clock::now() - std::chrono::seconds(1)); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        boot = platform::machineBootTime();
    }
    ASSERT_TRUE(boot.has_value());
    EXPECT_GE(*boot, beforeStart - std::chrono::seconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(platform::machineBootTime(), boot) << "the running wineserver's start";
    // That start is later than the record: the store's own request is done.
    restart = PrefixRestart(state);
    EXPECT_FALSE(std::count(restart.markers.begin(), restart.markers.end(),
                            RestartMarker::StoreInstallation));

    EXPECT_EQ(holding.get(), 0);
    // The start carried the rename out, as Windows does at its next start.
    EXPECT_FALSE(PrefixRestart({}).pending());
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(test::ReadFile(to), "nuevo");
}

} // namespace
} // namespace quenvo
