#include "platform/formats/command_line.h"
#include "platform/process.h"
#include "platform/win32/wide_text.h"

#include <windows.h>

#include <vector>

namespace quenvo::platform {

std::optional<int> startProgramAndWait(const std::string& program, const std::string& parameters) {
    const std::wstring commandLine = win32::widen(formats::buildCommandLine(program, parameters));
    // CreateProcessW may write into the command line, so it gets a copy of its own.
    std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // No handles inherited; the store's environment and current folder; the program
    // decides about its own window.
    if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS,
                        nullptr, nullptr, &startup, &process)) {
        return std::nullopt;
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 0;
    const bool known = GetExitCodeProcess(process.hProcess, &exitCode) != 0;
    CloseHandle(process.hProcess);
    if (!known) {
        return std::nullopt;
    }
    // Exit codes such as 0xC0000005 come back as negative numbers, as Windows shows them.
    return static_cast<int>(exitCode);
}

} // namespace quenvo::platform
