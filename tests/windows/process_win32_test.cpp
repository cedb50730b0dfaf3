// Starting a program with CreateProcessW and waiting for it: the child program records
// the command line it received and how Windows splits it.
#include "platform/formats/command_line.h"
#include "platform/process.h"
#include "support/sandbox.h"
#include "win_test_support.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quenvo {
namespace {

namespace fs = std::filesystem;

// What the child program reports: the whole command line it received, then the arguments Windows
// split it into.
struct Record {
    std::string commandLine;
    std::vector<std::string> arguments;
};

// The record is made of fields, each ended by a NUL. The first field is the command line and the
// rest are arguments; bytes after the last NUL are ignored. For example "cmd\0a\0b\0" gives "cmd"
// and {a, b}. A missing or empty file gives an empty record.
Record readRecord(const std::string& path) {
    const std::string bytes = test::ReadFile(path);
    Record record;
    std::size_t start = 0;
    bool first = true;
    for (std::size_t end = bytes.find('\0'); end != std::string::npos;
         end = bytes.find('\0', start)) {
        std::string text = bytes.substr(start, end - start);
        if (first) {
            record.commandLine = std::move(text);
            first = false;
        } else {
            record.arguments.push_back(std::move(text));
        }
        start = end + 1;
    }
    return record;
}

std::string childProgram() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return (fs::path(std::wstring(path, length)).parent_path() / "quenvo_win_child.exe").string();
}

class ProcessWin32Test : public test::SandboxTest {
  protected:
    // A missing child program stops the test here. The record path is set in the environment,
    // which the started programs inherit.
    void SetUp() override {
        ASSERT_TRUE(fs::is_regular_file(childProgram()));
        SetEnvironmentVariableW(L"QUENVO_CHILD_RECORD", platform::win32::widen(recordPath).c_str());
    }
    // Removes the variable, so later tests start children without it.
    void TearDown() override { SetEnvironmentVariableW(L"QUENVO_CHILD_RECORD", nullptr); }
    // Initialized after the base class, so `sandbox` already exists.
    std::string recordPath = sandbox.path("record.bin");
};

TEST_F(ProcessWin32Test, TheChildReceivesTheQuotedCommandLine) {
    fs::create_directories(sandbox.path("dir with blanks"));
    fs::create_directories(sandbox.path("plain"));
    const std::string blanks = sandbox.path("dir with blanks\\child prog.exe");
    const std::string plain = sandbox.path("plain\\child.exe");
    fs::copy_file(childProgram(), blanks);
    fs::copy_file(childProgram(), plain);
    // The cases cover blanks in the program path, quoted switches, backslashes before quotes,
    // empty quoted arguments, a run of quotes and non-ASCII text.
    const std::pair<std::string, std::string> cases[] = {
        {blanks, ""},
        {plain, ""},
        {blanks, "/S"},
        {blanks, "/VERYSILENT /DIR=\"C:\\Program Files\\Tool\" /NORESTART"},
        {plain, "/i \"C:\\dl dir\\x.msi\" /qn"},
        {plain, "a\\\\\"b c\" d\\e \"\" \"\"\"x"},
        {plain, "\xc3\x91"
                "and\xc3\xba \"\xe2\x82\xac 1\""},
    };
    for (const auto& [program, parameters] : cases) {
        // Removed before each case, so a record left by the previous case cannot pass as this
        // one's.
        fs::remove(recordPath);
        const std::optional<int> exitCode = platform::startProgramAndWait(program, parameters);
        ASSERT_TRUE(fs::exists(recordPath)) << parameters;
        const Record record = readRecord(recordPath);
        EXPECT_EQ(record.commandLine, formats::buildCommandLine(program, parameters)) << parameters;
        // Windows' own splitting agrees with ours.
        const std::vector<std::string> expected = formats::splitCommandLineArguments(parameters);
        EXPECT_EQ(record.arguments, expected) << parameters;
        // The child ends with 40 plus its argument count, for example 41 for "/S".
        EXPECT_EQ(exitCode, 40 + static_cast<int>(expected.size())) << parameters;
    }
}

TEST_F(ProcessWin32Test, ProgramsThatCannotStart) {
    const std::string notAProgram = sandbox.write("text.exe", "just some text");
    for (const std::string& program : {sandbox.path("missing.exe"), notAProgram}) {
        // Both a missing file and a file that is not a program give no exit code, and neither
        // writes a record.
        EXPECT_EQ(platform::startProgramAndWait(program, "/S"), std::nullopt) << program;
    }
    EXPECT_FALSE(fs::exists(recordPath));
}

TEST_F(ProcessWin32Test, NoHandleIsInherited) {
    // The mapping is inheritable, and its handle value goes to the child through the environment.
    // Its first 16 bytes hold the text the child looks for.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE mapping =
        CreateFileMappingW(INVALID_HANDLE_VALUE, &inheritable, PAGE_READWRITE, 0, 4096, nullptr);
    ASSERT_NE(mapping, nullptr);
    void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 16);
    ASSERT_NE(view, nullptr);
    std::memcpy(view, "quenvo-inherited", 16);
    UnmapViewOfFile(view);
    SetEnvironmentVariableW(L"QUENVO_CHILD_HANDLE",
                            std::to_wstring(reinterpret_cast<std::uintptr_t>(mapping)).c_str());

    // Started by startProgramAndWait, the child does not find the handle and ends with 40, as it
    // does with no arguments.
    EXPECT_EQ(platform::startProgramAndWait(childProgram(), ""), 40);

    // The child does see the handle when it is handed down: the check above can fail.
    std::wstring commandLine = L"\"" + platform::win32::widen(childProgram()) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // bInheritHandles is TRUE here. A child that reads the mapping ends with 5, which shows it can
    // tell the difference.
    ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                               nullptr, &startup, &process));
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(exitCode, 5U);
    SetEnvironmentVariableW(L"QUENVO_CHILD_HANDLE", nullptr);
    CloseHandle(mapping);
}

TEST_F(ProcessWin32Test, ExitCodeOfAFailingChild) {
    // Without the record variable the child ends with its own error code.
    SetEnvironmentVariableW(L"QUENVO_CHILD_RECORD", nullptr);
    // The variable is removed first, so the child cannot write a record and ends with 2.
    EXPECT_EQ(platform::startProgramAndWait(childProgram(), ""), 2);
}

} // namespace
} // namespace quenvo
