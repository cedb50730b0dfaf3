// Two programs that change the state file at the same time keep each other's changes: each
// change is a read-modify-write under the lock beside the file.
#include "core/store/store.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace quenvo {
namespace {

constexpr int kChanges = 40;

// Holds, one by one, `kChanges` applications named after `prefix`.
void holdMany(const test::Sandbox& sandbox, const std::string& prefix) {
    Store store(FolderStorePlace("https://catalogo.example/bdzal12.json", sandbox.path("program/"),
                                 sandbox.path("data/state.json")),
                {});
    for (int i = 0; i < kChanges; ++i) {
        TCatalogEntry entry;
        entry.Name = prefix + std::to_string(i);
        entry.ExeName = entry.Name + ".exe";
        store.changeUpdateChoice(entry, UpdateChoice::Hold);
    }
}

TEST(StateLockTest, TwoProcessesChangingTheStateLoseNoChange) {
    const test::Sandbox sandbox;
    sandbox.write("data/.keep", "");
    sandbox.write("program/.keep", "");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        holdMany(sandbox, "Hija ");
        _exit(0);
    }
    holdMany(sandbox, "Madre ");
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const LoadedStoreState loaded = LoadStoreState(sandbox.path("data/state.json"));
    int held = 0;
    for (const auto& [name, application] : loaded.state.applications) {
        held += application.held ? 1 : 0;
    }
    EXPECT_EQ(held, 2 * kChanges);
}

} // namespace
} // namespace quenvo
