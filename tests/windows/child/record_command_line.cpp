// A tiny Windows program for the process tests: writes the command line it received and
// the arguments Windows splits it into to the file that QUENVO_CHILD_RECORD names (each
// text followed by a NUL), and ends with 40 plus the number of arguments.
#include "platform/win32/wide_text.h"

#include <windows.h>

#include <cstdio>
#include <shellapi.h>
#include <string>

int main() {
    const wchar_t* commandLine = GetCommandLineW();
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(commandLine, &count);
    if (arguments == nullptr) {
        return 1;
    }
    std::string record = quenvo::platform::win32::Narrow(commandLine);
    record.push_back('\0');
    for (int i = 1; i < count; ++i) {
        record += quenvo::platform::win32::Narrow(arguments[i]);
        record.push_back('\0');
    }
    LocalFree(arguments);
    wchar_t path[1024] = {};
    if (GetEnvironmentVariableW(L"QUENVO_CHILD_RECORD", path, 1024) == 0) {
        return 2;
    }
    FILE* file = _wfopen(path, L"wb");
    if (file == nullptr) {
        return 3;
    }
    const bool written = std::fwrite(record.data(), 1, record.size(), file) == record.size();
    if (std::fclose(file) != 0 || !written) {
        return 4;
    }
    return 40 + count - 1;
}
