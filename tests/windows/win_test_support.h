// Helpers of the Windows tests: registry keys the tests write and remove, UTF-8 paths, and
// the folders the test script hands over.
#pragma once

#include "platform/win32/wide_text.h"

#include <windows.h>

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace quenvo::test {

// Creates (or opens) a key for writing in the given view and closes it at scope end.
class WritableKey {
  public:
    WritableKey(HKEY root, const std::wstring& path, REGSAM view) {
        const LSTATUS status = RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0,
                                               KEY_ALL_ACCESS | view, nullptr, &key_, nullptr);
        EXPECT_EQ(status, ERROR_SUCCESS) << platform::win32::narrow(path);
    }
    ~WritableKey() {
        if (key_ != nullptr) {
            RegCloseKey(key_);
        }
    }
    WritableKey(const WritableKey&) = delete;
    WritableKey& operator=(const WritableKey&) = delete;

    void text(const std::wstring& name, const std::wstring& value, DWORD type = REG_SZ) {
        const auto size = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
        EXPECT_EQ(RegSetValueExW(key_, name.c_str(), 0, type,
                                 reinterpret_cast<const BYTE*>(value.c_str()), size),
                  ERROR_SUCCESS);
    }
    void raw(const std::wstring& name, DWORD type, const void* data, DWORD size) {
        EXPECT_EQ(RegSetValueExW(key_, name.c_str(), 0, type, static_cast<const BYTE*>(data), size),
                  ERROR_SUCCESS);
    }
    void remove(const std::wstring& name) { RegDeleteValueW(key_, name.c_str()); }

  private:
    HKEY key_ = nullptr;
};

// Deletes `name` with everything below it from the key `parent` of the given view.
inline void DeleteKeyTree(HKEY root, const std::wstring& parent, const std::wstring& name,
                          REGSAM view) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, parent.c_str(), 0, KEY_ALL_ACCESS | view, &key) == ERROR_SUCCESS) {
        RegDeleteTreeW(key, name.c_str());
        RegCloseKey(key);
    }
}

// A UTF-8 path as the file system's wide-character one.
inline std::filesystem::path PathOf(const std::string& text) {
    return {platform::win32::widen(text)};
}

// An environment variable of this process as UTF-8; empty when it is not set.
inline std::string Environment(const wchar_t* name) {
    wchar_t buffer[4096] = {};
    const DWORD length = GetEnvironmentVariableW(name, buffer, 4096);
    return length < 4096 ? platform::win32::narrow(std::wstring_view(buffer, length))
                         : std::string();
}

// The folder where the tests leave files for the test script to check on the host side
// (QUENVO_WIN_ARTIFACTS), ending with a backslash.
inline std::string ArtifactsFolder() {
    std::string folder = Environment(L"QUENVO_WIN_ARTIFACTS");
    if (!folder.empty() && folder.back() != '\\') {
        folder.push_back('\\');
    }
    return folder;
}

} // namespace quenvo::test
