// A tiny Windows program for the pending-restart tests. "queue FROM TO" asks Windows to
// rename FROM to TO at the next start (MoveFileExW with MOVEFILE_DELAY_UNTIL_REBOOT), as
// an installer that replaces a file in use does, and ends with 0 when that was accepted.
// "hold SECONDS" only waits, keeping the prefix's wineserver running meanwhile.
#include <windows.h>

#include <cwchar>
#include <cwctype>

int wmain(int argc, wchar_t** argv) {
    if (argc == 4 && std::wcscmp(argv[1], L"queue") == 0) {
        return MoveFileExW(argv[2], argv[3], MOVEFILE_DELAY_UNTIL_REBOOT) != 0 ? 0 : 1;
    }
    if (argc == 3 && std::wcscmp(argv[1], L"hold") == 0) {
        Sleep(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)) * 1000);
        return 0;
    }
    return 2;
}
