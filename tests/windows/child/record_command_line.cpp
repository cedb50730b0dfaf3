// A tiny Windows program for the process tests: writes the command line it received and
// the arguments Windows splits it into to the file that QUENVO_CHILD_RECORD names (each
// text followed by a NUL), and ends with 40 plus the number of arguments. When
// QUENVO_CHILD_HANDLE names a handle value, it first looks whether that handle reached it
// and holds the parent's shared memory, and then ends with 5.
#include "platform/win32/wide_text.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <shellapi.h>
#include <string>

namespace {

// True when the handle value names a file mapping that reads "quenvo-inherited".
bool inheritedMappingVisible() {
    wchar_t text[32] = {};
    if (GetEnvironmentVariableW(L"QUENVO_CHILD_HANDLE", text, 32) == 0) {
        return false;
    }
    const auto value = static_cast<std::uintptr_t>(std::wcstoull(text, nullptr, 10));
    void* view = MapViewOfFile(reinterpret_cast<HANDLE>(value), FILE_MAP_READ, 0, 0, 16);
    if (view == nullptr) {
        return false;
    }
    const bool same = std::memcmp(view, "quenvo-inherited", 16) == 0;
    UnmapViewOfFile(view);
    return same;
}

} // namespace

int main() {
    if (inheritedMappingVisible()) {
        return 5;
    }
    const wchar_t* commandLine = GetCommandLineW();
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(commandLine, &count);
    if (arguments == nullptr) {
        return 1;
    }
    std::string record = quenvo::platform::win32::narrow(commandLine);
    record.push_back('\0');
    for (int i = 1; i < count; ++i) {
        record += quenvo::platform::win32::narrow(arguments[i]);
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
