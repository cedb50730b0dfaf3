#include "core/common/file_replacement.h"
#include "support/sandbox.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace quenvo {
namespace {

namespace fs = std::filesystem;

// A writer that crashed left its new file behind: the next replacement of the same target
// removes it once it is old, and leaves everything else alone, a writer at work included.
TEST(FileReplacementTest, AReplacementRemovesTheNewFilesThatCrashedWritersLeft) {
    const test::Sandbox sandbox;
    const std::string target = sandbox.path("state.json");
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
    for (const char* name :
         {"state.json.quenvo-Ab12cd", "state.json.quenvo-ab12cd34", "state.json.backup",
          "state.json.quenvo-kept.txt", "other.json.quenvo-Ab12cd"}) {
        fs::last_write_time(sandbox.write(name, "x"), old);
    }
    sandbox.write("state.json.quenvo-Zz99zz", "being written now");

    ASSERT_TRUE(ReplaceFileContent(target, "{}"));
    EXPECT_EQ(sandbox.read("state.json"), "{}");
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(sandbox.path(""))) {
        left.insert(entry.path().filename().string());
    }
    EXPECT_EQ(left, (std::set<std::string>{"state.json", "state.json.backup",
                                           "state.json.quenvo-kept.txt", "other.json.quenvo-Ab12cd",
                                           "state.json.quenvo-Zz99zz"}));
}

} // namespace
} // namespace quenvo
