// The markers of a pending restart in a prefix's registry, and the restarts the store's own
// installations asked for, seen as done once the machine has started after them.
#include "core/restart/pending_restart.h"
#include "core/store/store.h"
#include "platform/registry.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

namespace quenvo {
namespace {

using std::chrono::seconds;
using std::chrono::system_clock;

// The fixture points WINEPREFIX at the sandbox's prefix folder for each test's lifetime, so the
// registry reader reads the system.reg these tests write.
class PendingRestartTest : public test::SandboxTest {
  protected:
    test::ScopedEnv prefix{"WINEPREFIX", sandbox.path("prefix")};
};

TEST_F(PendingRestartTest, EachOfWindowsMarkers) {
    const std::string header = "WINE REGISTRY Version 2\n";
    const std::string sessionManager =
        "[System\\\\CurrentControlSet\\\\Control\\\\Session Manager] 1700000000\n";
    struct Case {
        const char* label;
        std::string registry;
        std::vector<RestartMarker> markers;
    };
    // Only the exact keys and values count. The Auto Update key without its RebootRequired subkey
    // is no marker. Neither is a rename list stored as an empty hex(7) multi-string, or one
    // written as a plain string instead of a multi-string.
    const Case cases[] = {
        {"none", header + sessionManager + "\"BootExecute\"=str(7):\"autocheck\\0\"\n", {}},
        {"component servicing",
         header + "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Component Based "
                  "Servicing\\\\RebootPending] 1700000000\n",
         {RestartMarker::ComponentServicing}},
        {"Windows Update",
         header + "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\WindowsUpdate\\\\Auto "
                  "Update\\\\RebootRequired] 1700000000\n",
         {RestartMarker::WindowsUpdate}},
        {"Windows Update without its marker",
         header + "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\WindowsUpdate\\\\Auto "
                  "Update] 1700000000\n",
         {}},
        // As Wine writes a rename that MoveFileEx queued for the next start.
        {"renames",
         header + sessionManager +
             "\"PendingFileRenameOperations\"=str(7):\"\\\\??\\\\C:\\\\a.txt\\0\\\\??\\\\C:\\\\"
             "b.txt\\0\"\n",
         {RestartMarker::FileRenames}},
        {"an empty list of renames",
         header + sessionManager + "\"PendingFileRenameOperations\"=hex(7):00,00\n",
         {}},
        {"renames written as text",
         header + sessionManager + "\"PendingFileRenameOperations\"=\"C:\\\\a.txt\"\n",
         {}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.label);
        // Each case overwrites system.reg and a new reader is created after the write, so nothing
        // from the previous case is read.
        sandbox.write("prefix/system.reg", item.registry);
        const auto registry = platform::createRegistryReader();
        // An empty store state holds no recorded request, so only registry markers can appear.
        const PendingRestart restart = FindPendingRestart(*registry, {}, system_clock::now());
        EXPECT_EQ(restart.markers, item.markers);
        // pending() and the emptiness of PendingRestartText must both agree with whether any
        // marker was found.
        EXPECT_EQ(restart.pending(), !item.markers.empty());
        EXPECT_EQ(PendingRestartText(restart).empty(), item.markers.empty());
    }
}

// The request is written to the state file at statePath, as LoadStoreState shows, and is judged
// against the boot time passed in: a boot before the installation, or an unknown one, keeps it
// pending, and a boot after it ends it.
TEST_F(PendingRestartTest, TheStoresOwnRequestLastsUntilTheMachineStartsAgain) {
    sandbox.write("prefix/system.reg", "WINE REGISTRY Version 2\n");
    const std::string statePath = sandbox.path("state.json");
    Store store(FolderStorePlace("https://a.example/bdzal12.json", sandbox.path(), statePath), {});
    const system_clock::time_point installed = system_clock::now() - seconds(100);
    // Placed 100 s in the past, so installed plus 5 s is also a time already gone.
    store.recordRestartRequest("lector.msi", installed);

    const StoreState state = LoadStoreState(statePath).state;
    ASSERT_TRUE(state.restartRequested.has_value());
    EXPECT_EQ(state.restartRequested->file, "lector.msi");

    const auto registry = platform::createRegistryReader();
    const std::vector<RestartMarker> storeMarker = {RestartMarker::StoreInstallation};
    // Started before the installation: still waiting.
    EXPECT_EQ(store.pendingRestart(*registry, installed - seconds(3600)).markers, storeMarker);
    // Unknown start: still counted.
    EXPECT_EQ(store.pendingRestart(*registry, std::nullopt).markers, storeMarker);
    // Started after it: done.
    EXPECT_FALSE(store.pendingRestart(*registry, installed + seconds(5)).pending());
    // IsRestartPending is given no boot time, only the state path; the request recorded 100 s ago
    // must still count as done here.
    EXPECT_FALSE(IsRestartPending(statePath))
        << "a prefix without a running wineserver has restarted since";
}

} // namespace
} // namespace quenvo
