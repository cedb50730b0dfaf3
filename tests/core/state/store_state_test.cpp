/*
 * These tests load and save the store's state file. They check the round trip of application
 * records and of unknown top-level members, how a damaged file is set aside with a warning, and
 * that a failed save leaves the old file alone. JsonString escaping is checked as well. Every
 * state test except the escaping one works in a fresh sandbox folder and checks which files are
 * left in it, so leftover temporary or renamed files are caught.
 */
#include "core/common/json_text.h"
#include "core/state/store_state.h"
#include "support/sandbox.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quenvo {
namespace {

namespace fs = std::filesystem;

using StoreStateTest = test::SandboxTest;

// The names are sorted so that comparisons do not depend on the directory's listing order.
std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(StoreStateTest, AMissingFileIsAnEmptyStateWithoutWarning) {
    const LoadedStoreState loaded = LoadStoreState(sandbox.path("state.json"));
    EXPECT_TRUE(loaded.state.applications.empty());
    EXPECT_TRUE(loaded.state.otherMembers.empty());
    EXPECT_EQ(loaded.warning, "");
    // Loading a missing file must create nothing, not even an empty state file.
    EXPECT_TRUE(filesIn(sandbox.root()).empty());
}

TEST_F(StoreStateTest, WhatIsSavedIsReadBackWithOtherMembersKept) {
    // Inside the C++ literal, "source" holds JSON escapes for backslashes. It must come back byte
    // for byte among the other members.
    const std::string path = sandbox.write(
        "state.json",
        "{\"catalogueSerial\": 41, \"format\": \"quenvo-state\", \"formatVersion\": 1,"
        " \"fleet\": {\"source\": \"\\\\\\\\srv\\\\q\", \"list\": [1, true, null]},"
        " \"applications\": {\"Viejo\": {\"held\": true}}}");
    LoadedStoreState loaded = LoadStoreState(path);
    ASSERT_EQ(loaded.warning, "");
    ASSERT_EQ(loaded.state.applications.size(), 1u);
    EXPECT_TRUE(loaded.state.applications["Viejo"].held);

    // Names and versions with quotes, backslashes, control characters and accents.
    ApplicationState& editor = loaded.state.applications["Editor \"Ñandú\" \\ 2\n"];
    editor.lastInstall = InstallRecord{"editor\tsetup.exe", "3.0", "2.9.9"};
    editor.skippedVersion = "3.1\x01";
    // This entry holds only defaults, so it is dropped on save, which is why three applications
    // come back and not four.
    loaded.state.applications["Vacío"] = ApplicationState{};
    const PlacedFiles placed{"C:\\Portables\\Herramienta \"1\"",
                             {"C:\\Portables\\Herramienta \"1\"\\h.exe", "D:\\Escritorio\\H.lnk"}};
    loaded.state.applications["Portátil"].lastInstall = InstallRecord{"h.zip", "1.0", "", placed};
    ASSERT_TRUE(SaveStoreState(path, loaded.state));
    // A save leaves no temporary file beside the state file.
    EXPECT_EQ(filesIn(sandbox.root()), std::vector<std::string>{"state.json"});

    const LoadedStoreState again = LoadStoreState(path);
    ASSERT_EQ(again.warning, "");
    // Applications with nothing to remember are not written.
    ASSERT_EQ(again.state.applications.size(), 3u);
    EXPECT_EQ(again.state.applications.at("Portátil").lastInstall->placed, placed);
    const ApplicationState& read = again.state.applications.at("Editor \"Ñandú\" \\ 2\n");
    ASSERT_TRUE(read.lastInstall);
    EXPECT_EQ(read.lastInstall->file, "editor\tsetup.exe");
    EXPECT_EQ(read.lastInstall->catalogueVersion, "3.0");
    EXPECT_EQ(read.lastInstall->registryVersion, "2.9.9");
    EXPECT_EQ(read.skippedVersion, "3.1\x01");
    EXPECT_FALSE(read.held);
    EXPECT_TRUE(again.state.applications.at("Viejo").held);
    // Unknown members are kept in file order as compact JSON text, without spaces. "format",
    // "formatVersion" and "applications" are not among them.
    EXPECT_EQ(again.state.otherMembers,
              (std::vector<std::pair<std::string, std::string>>{
                  {"catalogueSerial", "41"},
                  {"fleet", "{\"source\":\"\\\\\\\\srv\\\\q\",\"list\":[1,true,null]}"}}));
    const std::string text = test::ReadFile(path);
    EXPECT_NE(text.find("\"format\": \"quenvo-state\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"formatVersion\": 1"), std::string::npos) << text;
}

TEST_F(StoreStateTest, ADamagedFileIsSetAsideWithAWarning) {
    // The cases are an empty file, a cut-off text, a non-object, non-JSON, a missing or foreign
    // format, and members of the wrong type down to a placed file that is not a string.
    const std::vector<std::string> damaged = {
        "",
        "{\"format\": \"quenvo-state\", \"applications\": {",
        "[1, 2]",
        "no es json",
        "{\"applications\": {}}",
        "{\"format\": \"otra-cosa\"}",
        "{\"format\": \"quenvo-state\", \"applications\": []}",
        "{\"format\": \"quenvo-state\", \"applications\": {\"A\": {\"held\": \"si\"}}}",
        "{\"format\": \"quenvo-state\", \"applications\": {\"A\": {\"lastInstall\": 3}}}",
        "{\"format\": \"quenvo-state\", \"applications\": {\"A\": {\"lastInstall\": "
        "{\"placedFiles\": [\"a\", 2]}}}}",
        "{\"format\": \"quenvo-state\", \"formatVersion\": \"1\"}",
    };
    for (const std::string& content : damaged) {
        // Each case gets a fresh folder, so the damaged copy is the only file left in it.
        const test::Sandbox folder;
        const std::string path = folder.write("state.json", content);
        const LoadedStoreState loaded = LoadStoreState(path);
        EXPECT_TRUE(loaded.state.applications.empty()) << content;
        EXPECT_TRUE(loaded.state.otherMembers.empty()) << content;
        const std::vector<std::string> files = filesIn(folder.root());
        ASSERT_EQ(files.size(), 1u) << content;
        EXPECT_TRUE(files[0].starts_with("state.json.damaged-")) << files[0];
        EXPECT_EQ(test::ReadFile(folder.path(files[0])), content);
        EXPECT_EQ(loaded.warning,
                  "El archivo de estado de Quenvo estaba dañado: se apartó como \"" + files[0] +
                      "\" y Quenvo empieza de nuevo sin recordar instalaciones "
                      "ni elecciones de actualización.");
        // What is saved afterwards takes the damaged file's place.
        EXPECT_TRUE(SaveStoreState(path, loaded.state));
        // After the save the state file is valid again, so loading gives no warning.
        EXPECT_EQ(LoadStoreState(path).warning, "");
    }
}

TEST_F(StoreStateTest, FilesDamagedWithinOneSecondAreAllKept) {
    const std::string path = sandbox.path("state.json");
    // Three damaged files in quick succession must get distinct set-aside names, or one would
    // overwrite another.
    for (const char* content : {"primero", "segundo", "tercero"}) {
        sandbox.write("state.json", content);
        EXPECT_NE(LoadStoreState(path).warning, "");
    }
    std::vector<std::string> kept;
    for (const std::string& name : filesIn(sandbox.root())) {
        kept.push_back(test::ReadFile(sandbox.path(name)));
    }
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"primero", "segundo", "tercero"}));
}

TEST_F(StoreStateTest, AFileThatCannotBeWrittenLeavesTheOldOne) {
    const std::string path = sandbox.write("state.json", "{\"format\": \"quenvo-state\"}");
    StoreState state;
    state.applications["A"].held = true;
    // Saving into a folder that does not exist fails without touching the existing file or leaving
    // anything behind.
    EXPECT_FALSE(SaveStoreState(sandbox.path("no-such-folder/state.json"), state));
    EXPECT_EQ(test::ReadFile(path), "{\"format\": \"quenvo-state\"}");
    EXPECT_EQ(filesIn(sandbox.root()), std::vector<std::string>{"state.json"});
}

TEST(JsonTextTest, StringsAreEscaped) {
    EXPECT_EQ(JsonString(""), "\"\"");
    EXPECT_EQ(JsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(JsonString("l\n\r\t\x01\x1f"), "\"l\\n\\r\\t\\u0001\\u001f\"");
    // Non-ASCII UTF-8 is passed through unescaped.
    EXPECT_EQ(JsonString("Ñandú → /x"), "\"Ñandú → /x\"");
}

} // namespace
} // namespace quenvo
