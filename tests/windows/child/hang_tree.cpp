// A setup program that never ends, and neither do the processes it starts: started with a
// depth N, it starts itself with N - 1 (while N > 0) and then waits for ever. The installer
// time-limit tests end the whole tree.
#include <windows.h>

#include <string>
#include <vector>

int wmain(int count, wchar_t** arguments) {
    const int depth = count > 1 ? _wtoi(arguments[1]) : 0;
    if (depth > 0) {
        wchar_t self[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring line = L"\"" + std::wstring(self) + L"\" " + std::to_wstring(depth - 1);
        std::vector<wchar_t> buffer(line.begin(), line.end());
        buffer.push_back(L'\0');
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(self, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &process)) {
            return 2;
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    Sleep(INFINITE);
    return 0;
}
