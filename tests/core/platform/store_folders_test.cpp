// The store's own folders: its data folder (per managed prefix on POSIX systems) and the
// folder of the run logs, always inside the test's sandbox.
#include "platform/folders.h"
#include "support/sandbox.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>

#ifdef _WIN32
#include <windows.h>

#include <shlobj.h>
#endif

namespace quenvo::platform {
namespace {

namespace fs = std::filesystem;

#ifndef _WIN32

// printf '%s' <path> | sha256sum, first 16 digits.
constexpr const char* kPrefixKey = "f8ad8230e0085f3d";
// Made the same way as kPrefixKey, for the prefix in OneDataFolderPerPrefix whose last name ends
// in a space and a non-ASCII letter.
constexpr const char* kAccentedPrefixKey = "9c2192454052f26b";

// Masks with perms::mask so that only the permission bits are compared.
fs::perms modeOf(const std::string& path) {
    return fs::status(path).permissions() & fs::perms::mask;
}

// HOME points at a sandbox folder that is not made in advance. WINEPREFIX points at a fixed path
// that need not exist, because the data folder's key is taken from the prefix path.
class StoreFoldersTest : public test::SandboxTest {
  protected:
    test::ScopedEnv home_{"HOME", sandbox.path("home")};
    test::ScopedEnv prefix_{"WINEPREFIX", "/srv/wine/prefijo"};
};

// Only an absolute XDG variable is used, with or without a final slash. Unset, empty, relative and
// tilde values all fall back to the folders under HOME. Every returned path ends in a slash and
// has been made.
TEST_F(StoreFoldersTest, TheXdgVariablesAndTheirDefaults) {
    const std::string data = sandbox.path("datos");
    const std::string state = sandbox.path("estado");
    const std::string defaultData =
        sandbox.path("home") + "/.local/share/quenvo/" + kPrefixKey + "/";
    const std::string defaultLogs = sandbox.path("home") + "/.local/state/quenvo/logs/";
    struct Case {
        std::optional<std::string> dataVariable, stateVariable;
        std::string dataFolder, logFolder, why;
    };
    const Case cases[] = {
        {data, state, data + "/quenvo/" + kPrefixKey + "/", state + "/quenvo/logs/", "absolute"},
        {data + "/", state + "/", data + "/quenvo/" + kPrefixKey + "/", state + "/quenvo/logs/",
         "absolute with a final slash"},
        {std::nullopt, std::nullopt, defaultData, defaultLogs, "unset"},
        {"", "", defaultData, defaultLogs, "empty"},
        {"datos", "estado", defaultData, defaultLogs, "relative"},
        {"~/datos", "~/estado", defaultData, defaultLogs, "a tilde, which no shell expanded"},
    };
    for (const auto& c : cases) {
        const test::ScopedEnv dataEnv("XDG_DATA_HOME", c.dataVariable);
        const test::ScopedEnv stateEnv("XDG_STATE_HOME", c.stateVariable);
        EXPECT_EQ(storeDataFolder(), c.dataFolder) << c.why;
        EXPECT_EQ(runLogFolder(), c.logFolder) << c.why;
        EXPECT_TRUE(folderExists(c.dataFolder)) << c.why;
        EXPECT_TRUE(folderExists(c.logFolder)) << c.why;
    }
    // Had a relative value been used, it would have made folders under the current directory, so
    // none of these names may exist there.
    for (const char* relative : {"datos", "estado", "~"}) {
        EXPECT_FALSE(fs::exists(relative)) << "a relative variable made a folder: " << relative;
    }
}

// The prefix path is normalized before keying. A final slash, a '.', a 'name/..' pair and doubled
// slashes all give kPrefixKey, since /srv/./wine/otro/../prefijo// reduces to /srv/wine/prefijo.
TEST_F(StoreFoldersTest, OneDataFolderPerPrefix) {
    const test::ScopedEnv dataEnv("XDG_DATA_HOME", sandbox.path("datos"));
    const std::string base = sandbox.path("datos") + "/quenvo/";
    const std::string cwd = fs::current_path().string();
    struct Case {
        std::optional<std::string> prefix;
        std::string key;
    };
    const Case cases[] = {
        {"/srv/wine/prefijo", kPrefixKey},
        {"/srv/wine/prefijo/", kPrefixKey},
        {"/srv/./wine/otro/../prefijo//", kPrefixKey},
        {"/srv/wine/prefijo \xc3\xb1", kAccentedPrefixKey},
    };
    for (const auto& c : cases) {
        const test::ScopedEnv prefixEnv("WINEPREFIX", c.prefix);
        EXPECT_EQ(storeDataFolder(), base + c.key + "/") << *c.prefix;
    }

    // A relative prefix and the default one are keyed by their absolute paths.
    std::string relativeKey, defaultKey;
    {
        // A relative prefix is resolved against the current directory, and the same key must come
        // from the absolute form checked below.
        const test::ScopedEnv prefixEnv("WINEPREFIX", "prefijo-relativo");
        relativeKey = storeDataFolder();
    }
    {
        // With the prefix unset, the key must match the one for HOME/.wine, as the block below
        // checks.
        const test::ScopedEnv prefixEnv("WINEPREFIX", std::nullopt);
        defaultKey = storeDataFolder();
    }
    {
        const test::ScopedEnv prefixEnv("WINEPREFIX", cwd + "/prefijo-relativo");
        EXPECT_EQ(relativeKey, storeDataFolder());
    }
    {
        const test::ScopedEnv prefixEnv("WINEPREFIX", sandbox.path("home") + "/.wine");
        EXPECT_EQ(defaultKey, storeDataFolder());
    }
    EXPECT_NE(relativeKey, defaultKey);
    // Keying the relative prefix must not create it.
    EXPECT_FALSE(fs::exists("prefijo-relativo"));
}

// The parent, given mode 0755 beforehand, must keep that mode, while each level the call creates
// gets owner-only 0700.
TEST_F(StoreFoldersTest, NewFoldersArePrivateAndOldOnesKeepTheirModes) {
    const std::string data = sandbox.path("compartida/datos");
    fs::create_directories(sandbox.path("compartida"));
    fs::permissions(sandbox.path("compartida"), fs::perms::owner_all | fs::perms::group_read |
                                                    fs::perms::group_exec | fs::perms::others_read |
                                                    fs::perms::others_exec);
    const test::ScopedEnv dataEnv("XDG_DATA_HOME", data);
    const test::ScopedEnv stateEnv("XDG_STATE_HOME", std::nullopt);
    const std::string folder = storeDataFolder();
    ASSERT_EQ(folder, data + "/quenvo/" + kPrefixKey + "/");
    EXPECT_EQ(modeOf(sandbox.path("compartida")),
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                  fs::perms::others_read | fs::perms::others_exec);
    for (const std::string& made : {data, data + "/quenvo", folder}) {
        EXPECT_EQ(modeOf(made), fs::perms::owner_all) << made;
    }
    // The default state folder is made from the home folder down, which did not exist.
    const std::string logs = runLogFolder();
    // The state default starts at HOME, which did not exist, so HOME, .local, .local/state and the
    // logs folder are all newly made, each with 0700.
    for (const std::string& made : {sandbox.path("home"), sandbox.path("home/.local"),
                                    sandbox.path("home/.local/state"), logs}) {
        EXPECT_EQ(modeOf(made), fs::perms::owner_all) << made;
    }
    // Asked again, both are simply there.
    EXPECT_EQ(storeDataFolder(), folder);
    // Second calls find the folders already there and return the same paths.
    EXPECT_EQ(runLogFolder(), logs);
}

// XDG_DATA_HOME names a regular file, so nothing can be made below it. The paths are still
// returned as computed, and only folderExists shows that the log folder is missing.
TEST_F(StoreFoldersTest, AFolderThatCannotBeMadeIsNotReported) {
    sandbox.write("archivo", "no es una carpeta");
    const test::ScopedEnv dataEnv("XDG_DATA_HOME", sandbox.path("archivo"));
    const test::ScopedEnv stateEnv("XDG_STATE_HOME", sandbox.path("archivo/estado"));
    EXPECT_EQ(storeDataFolder(), sandbox.path("archivo") + "/quenvo/" + kPrefixKey + "/");
    EXPECT_EQ(runLogFolder(), sandbox.path("archivo/estado") + "/quenvo/logs/");
    EXPECT_FALSE(folderExists(runLogFolder()));
}

#else

TEST(StoreFoldersTest, UnderProgramData) {
    PWSTR known = nullptr;
    // SHGetKnownFolderPath allocates the string; CoTaskMemFree releases it once it has been copied
    // into a std::wstring.
    ASSERT_TRUE(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &known)));
    const std::wstring programData = known;
    CoTaskMemFree(known);
    const std::string data = storeDataFolder();
    // Appending an empty part makes fs::path end with a separator, so the comparison covers the
    // final backslash.
    EXPECT_EQ(fs::path(data), fs::path(programData) / "Quenvo" / "");
    EXPECT_TRUE(data.ends_with("\\Quenvo\\")) << data;
    EXPECT_TRUE(folderExists(data));
    const std::string logs = runLogFolder();
    EXPECT_EQ(logs, data + "logs\\");
    EXPECT_TRUE(folderExists(logs));
}

#endif

} // namespace
} // namespace quenvo::platform
