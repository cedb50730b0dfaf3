// A small setup program for the Windows end-to-end run. Like a real one it installs a file
// under Program Files and records itself for uninstallation: the key and the display name
// come from its own file name ("VisorSetup.exe" installs "Quenvo Win Visor"), the version
// from a "/V=<version>" switch (1.0 without one). Other switches, such as "/S", are taken
// and ignored, as silent setup programs do.
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

std::wstring OwnBaseName() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring name(path);
    name = name.substr(name.find_last_of(L"\\/") + 1);
    name = name.substr(0, name.find_last_of(L'.'));
    const std::wstring suffix = L"Setup";
    if (name.size() > suffix.size() && name.ends_with(suffix)) {
        name.resize(name.size() - suffix.size());
    }
    return name;
}

bool SetText(HKEY key, const wchar_t* name, const std::wstring& value) {
    const auto size = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          size) == ERROR_SUCCESS;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring version = L"1.0";
    for (int i = 1; i < argc; ++i) {
        if (std::wcsncmp(argv[i], L"/V=", 3) == 0) {
            version = argv[i] + 3;
        }
    }
    const std::wstring base = OwnBaseName();
    const std::wstring displayName = L"Quenvo Win " + base;

    wchar_t programFiles[MAX_PATH] = {};
    GetEnvironmentVariableW(L"ProgramFiles", programFiles, MAX_PATH);
    const std::wstring folder = std::wstring(programFiles) + L"\\" + displayName;
    CreateDirectoryW(folder.c_str(), nullptr);
    HANDLE file = CreateFileW((folder + L"\\leeme.txt").c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 2;
    }
    CloseHandle(file);

    HKEY key = nullptr;
    const std::wstring path =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QuenvoWin" + base;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                        KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return 3;
    }
    const bool written =
        SetText(key, L"DisplayName", displayName) && SetText(key, L"DisplayVersion", version) &&
        SetText(key, L"Publisher", L"Quenvo Demo") && SetText(key, L"InstallLocation", folder);
    RegCloseKey(key);
    return written ? 0 : 4;
}
