// A tiny Windows program for the exit-code tests: ends with the code its first argument
// names (a 32-bit number). When QUENVO_EXIT_RECORD names a file, each start first appends
// its command line and a newline to it; when QUENVO_EXIT_BUSY_STARTS is N, the first N
// starts (counted by those lines) end with 1618, as when another installation is running.
#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

std::wstring environment(const wchar_t* name) {
    wchar_t value[1024] = {};
    const DWORD size = GetEnvironmentVariableW(name, value, 1024);
    return size > 0 && size < 1024 ? std::wstring(value, size) : std::wstring();
}

// Appends the command line; returns how many starts the record holds afterwards.
unsigned long recordStart(const std::wstring& path) {
    const HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA | GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 0;
    }
    const wchar_t* line = GetCommandLineW();
    const int size = WideCharToMultiByte(CP_UTF8, 0, line, -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line, -1, text.data(), size, nullptr, nullptr);
    text += '\n';
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    unsigned long lines = 0;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0) {
        for (DWORD i = 0; i < got; ++i) {
            lines += buffer[i] == '\n' ? 1 : 0;
        }
    }
    CloseHandle(file);
    return lines;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const DWORD code = argc > 1 ? static_cast<DWORD>(std::wcstoul(argv[1], nullptr, 10)) : 0;
    const std::wstring record = environment(L"QUENVO_EXIT_RECORD");
    if (!record.empty()) {
        const unsigned long starts = recordStart(record);
        const std::wstring busy = environment(L"QUENVO_EXIT_BUSY_STARTS");
        if (!busy.empty() && starts <= std::wcstoul(busy.c_str(), nullptr, 10)) {
            ExitProcess(1618);
        }
    }
    ExitProcess(code);
}
