// quenvo-launch.exe: starts one Windows program under Wine and reports its whole exit code.
//
// Wine's own exit status keeps only the low 8 bits of a Windows program's exit code, so
// 3010 ("restart needed") would arrive as 194. The store starts this launcher through Wine
// instead, and the launcher writes the full 32-bit code into a file the store reads:
//
//   quenvo-launch.exe <result file> <program> [<parameter text>]
//
// The program's command line is the program in quotation marks, a blank and the parameter
// text exactly as it was given; no command interpreter is involved, so a catalogue's
// switches stay switches. The result file receives one line: "exit <code>" once the
// program has ended, or "nostart <Windows error>" when it could not be started.
#include "platform/formats/command_line.h"

#include <windows.h>

#include <cstdio>
#include <shellapi.h>
#include <string>
#include <vector>

namespace {

std::string narrow(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string result(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    if (size > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
        result.pop_back();
    }
    return result;
}

std::wstring widen(const std::string& text) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring result(size > 0 ? static_cast<std::size_t>(size) : 0, L'\0');
    if (size > 0) {
        MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, result.data(), size);
        result.pop_back();
    }
    return result;
}

bool writeResult(const wchar_t* path, const std::string& line) {
    const HANDLE file =
        CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const bool whole =
        WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) != 0 &&
        written == line.size();
    CloseHandle(file);
    return whole;
}

} // namespace

int wmain() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr || count < 3 || count > 4) {
        std::fputs("usage: quenvo-launch.exe <result file> <program> [<parameters>]\n", stderr);
        return 2;
    }
    const wchar_t* resultPath = arguments[1];
    const std::wstring program = arguments[2];
    const std::string parameters = count == 4 ? narrow(arguments[3]) : std::string();
    const std::wstring line =
        widen(quenvo::formats::buildCommandLine(narrow(program.c_str()), parameters));
    // CreateProcessW may write into the command line, so it gets a copy of its own.
    std::vector<wchar_t> buffer(line.begin(), line.end());
    buffer.push_back(L'\0');

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), buffer.data(), nullptr, nullptr, FALSE,
                        NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup, &process)) {
        const DWORD error = GetLastError();
        return writeResult(resultPath, "nostart " + std::to_string(error) + "\n") ? 0 : 3;
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 0;
    const bool known = GetExitCodeProcess(process.hProcess, &exitCode) != 0;
    CloseHandle(process.hProcess);
    if (!known) {
        return 3;
    }
    return writeResult(resultPath, "exit " + std::to_string(exitCode) + "\n") ? 0 : 3;
}
