#include "platform/failure_exit.h"

#include <windows.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <io.h>

namespace quenvo::platform {

namespace {

// Set once before any handler can run; read by the handlers only.
int failureCode = 1;
const char* failureLine = "";

void sayAndExit() {
    const std::size_t size = std::strlen(failureLine);
    if (size > 0) {
        static_cast<void>(_write(2, failureLine, static_cast<unsigned>(size)));
        static_cast<void>(_write(2, "\n", 1));
    }
    _exit(failureCode);
}

extern "C" void onAbortSignal(int) {
    sayAndExit();
}

} // namespace

void exitOnUncaughtFailure(int exitCode, const char* line) {
    failureCode = exitCode;
    failureLine = line;
    std::set_terminate(&sayAndExit);
    // abort() raises SIGABRT first; the handler ends the process before the runtime's own
    // message box and exit code 3.
    std::signal(SIGABRT, &onAbortSignal);
    // No abort message or fault report either, where the C runtime offers the switch (the
    // import library names it, but msvcrt.dll itself may lack it: looked up, not linked).
    using AbortBehavior = unsigned int(__cdecl*)(unsigned int, unsigned int);
    for (const wchar_t* runtime : {L"ucrtbase.dll", L"msvcrt.dll"}) {
        if (const HMODULE module = GetModuleHandleW(runtime)) {
            if (const auto setAbortBehavior = reinterpret_cast<AbortBehavior>(
                    reinterpret_cast<void*>(GetProcAddress(module, "_set_abort_behavior")))) {
                setAbortBehavior(0, _WRITE_ABORT_MSG | _CALL_REPORTFAULT);
                break;
            }
        }
    }
}

} // namespace quenvo::platform
