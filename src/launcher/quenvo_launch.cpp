// quenvo-launch.exe: starts one Windows program under Wine and reports its whole exit code.
//
// Wine's own exit status keeps only the low 8 bits of a Windows program's exit code, so
// 3010 ("restart needed") would arrive as 194. The store starts this launcher through Wine
// instead, and the launcher writes the full 32-bit code into a file the store reads:
//
//   quenvo-launch.exe [--limit=<seconds>] [--all] <result file> <program> [<parameter text>]
//
// With --all it waits, within the same limit, until every process the program started has
// ended too, as an uninstaller that re-launches itself from a copy needs.
//
// The program's command line is the program in quotation marks, a blank and the parameter
// text exactly as it was given; no command interpreter is involved, so a catalogue's
// switches stay switches. The result file receives one line: "exit <code>" once the
// program has ended, "nostart <Windows error>" when it could not be started, or "timeout"
// when it was still running after the limit and was ended with every process it started.
#include "platform/formats/command_line.h"
#include "platform/win32/job_run.h"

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

// "--limit=<seconds>": the seconds as milliseconds; nothing for any other text.
bool readLimit(const std::wstring& argument, DWORD& milliseconds) {
    const std::wstring prefix = L"--limit=";
    if (argument.rfind(prefix, 0) != 0 || argument.size() == prefix.size() ||
        argument.size() > prefix.size() + 7) {
        return false;
    }
    DWORD seconds = 0;
    for (std::size_t i = prefix.size(); i < argument.size(); ++i) {
        if (argument[i] < L'0' || argument[i] > L'9') {
            return false;
        }
        seconds = seconds * 10 + static_cast<DWORD>(argument[i] - L'0');
    }
    milliseconds = seconds * 1000;
    return true;
}

} // namespace

int wmain() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    DWORD limit = 0;
    bool waitForAll = false;
    while (arguments != nullptr && count > 1) {
        const std::wstring option = arguments[1];
        if (option == L"--all") {
            waitForAll = true;
        } else if (!readLimit(option, limit)) {
            break;
        }
        ++arguments;
        --count;
    }
    if (arguments == nullptr || count < 3 || count > 4) {
        std::fputs("usage: quenvo-launch.exe [--limit=<seconds>] [--all] <result file> <program> "
                   "[<parameters>]\n",
                   stderr);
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

    const quenvo::platform::win32::JobRun run =
        quenvo::platform::win32::runInJob(program.c_str(), buffer, limit, waitForAll);
    if (!run.started) {
        return writeResult(resultPath, "nostart " + std::to_string(run.startError) + "\n") ? 0 : 3;
    }
    if (run.timedOut) {
        return writeResult(resultPath, "timeout\n") ? 0 : 3;
    }
    if (!run.exitKnown) {
        return 3;
    }
    return writeResult(resultPath, "exit " + std::to_string(run.exitCode) + "\n") ? 0 : 3;
}
