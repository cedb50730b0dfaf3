// A Windows setup program that takes a known time: it sleeps for the milliseconds its first
// argument names (none: one second), then ends with 0. The pipeline benchmark serves it as
// every application's installer, so that installing takes as long as the benchmark chooses.
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    const DWORD milliseconds =
        argc > 1 ? static_cast<DWORD>(std::wcstoul(argv[1], nullptr, 10)) : 1000;
    Sleep(milliseconds);
    ExitProcess(0);
}
