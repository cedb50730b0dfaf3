// An uninstaller of the kind NSIS builds, for the uninstall tests. Its file carries the NSIS
// mark, so that the store recognises the family and adds "/S".
//
//   relaunched_uninstaller.exe register     writes its uninstall entry (HKCU, 64-bit view)
//                                            and the file it "installed", "payload.txt",
//                                            beside itself
//   relaunched_uninstaller.exe [/S]         copies itself into %TEMP%, starts the copy and
//                                            exits at once with 0, as NSIS uninstallers do
//   (the copy) --copy <folder> [/S]          with /S: after three seconds removes the payload
//                                            and the entry; without: waits for an answer that
//                                            never comes
#include <windows.h>

#include <string>
#include <vector>

namespace {

// NSIS writes this into every installer and uninstaller it builds.
const char kFamilyMark[] = "NullsoftInst relaunched test uninstaller";

const wchar_t kEntryKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QuenvoRelaunchedUninstaller";

std::wstring selfPath() {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    return self;
}

std::wstring folderOf(const std::wstring& path) {
    return path.substr(0, path.find_last_of(L'\\'));
}

bool setText(HKEY key, const wchar_t* name, const std::wstring& text) {
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

int registerEntry() {
    const std::wstring self = selfPath();
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kEntryKey, 0, nullptr, 0, KEY_WRITE | KEY_WOW64_64KEY,
                        nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return 2;
    }
    const bool written = setText(key, L"DisplayName", L"Quenvo Relaunched Uninstaller") &&
                         setText(key, L"UninstallString", L"\"" + self + L"\"") &&
                         setText(key, L"InstallLocation", folderOf(self));
    RegCloseKey(key);
    const HANDLE payload = CreateFileW((folderOf(self) + L"\\payload.txt").c_str(), GENERIC_WRITE,
                                       0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (payload == INVALID_HANDLE_VALUE) {
        return 3;
    }
    CloseHandle(payload);
    return written ? 0 : 4;
}

int relaunch(bool silent) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring copy = std::wstring(temp) + L"Un_quenvo.exe";
    const std::wstring self = selfPath();
    if (!CopyFileW(self.c_str(), copy.c_str(), FALSE)) {
        return 5;
    }
    std::wstring line =
        L"\"" + copy + L"\" --copy \"" + folderOf(self) + L"\"" + (silent ? L" /S" : L"");
    std::vector<wchar_t> buffer(line.begin(), line.end());
    buffer.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(copy.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return 6;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}

int removeFrom(const std::wstring& folder, bool silent) {
    if (!silent) {
        // A dialog that nobody answers.
        Sleep(INFINITE);
    }
    Sleep(3000);
    DeleteFileW((folder + L"\\payload.txt").c_str());
    RegDeleteKeyExW(HKEY_CURRENT_USER, kEntryKey, KEY_WOW64_64KEY, 0);
    return 0;
}

} // namespace

int wmain(int count, wchar_t** arguments) {
    // Kept in the file: the mark is what the store looks for.
    if (count > 99) {
        OutputDebugStringA(kFamilyMark);
    }
    const std::wstring first = count > 1 ? arguments[1] : L"";
    const bool silent = std::wstring(arguments[count - 1]) == L"/S";
    if (first == L"register") {
        return registerEntry();
    }
    if (first == L"--copy" && count > 2) {
        return removeFrom(arguments[2], silent);
    }
    return relaunch(silent);
}
