#include "platform/formats/command_line.h"
#include "platform/process.h"
#include "platform/win32/job_run.h"
#include "platform/win32/wide_text.h"

#include <windows.h>

#include <vector>

namespace quenvo::platform {

ProgramEnd startProgramWithin(const std::string& program, const std::string& parameters,
                              std::chrono::seconds limit, WaitFor waitFor) {
    const std::wstring commandLine = win32::widen(formats::buildCommandLine(program, parameters));
    std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(L'\0');
    // A limit past what a wait can express is as good as none.
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(limit).count();
    const DWORD wait =
        milliseconds > 0 && milliseconds < INFINITE ? static_cast<DWORD>(milliseconds) : 0;
    // The store's environment and current folder; the program decides about its own window.
    const win32::JobRun run =
        win32::runInJob(nullptr, buffer, wait, waitFor == WaitFor::AllProcesses);
    ProgramEnd end;
    if (run.timedOut) {
        end.timedOut = true;
        end.stoppedAfter = limit;
    } else if (run.started && run.exitKnown) {
        // Exit codes such as 0xC0000005 come back as negative numbers, as Windows shows them.
        end.exitCode = static_cast<int>(run.exitCode);
    }
    return end;
}

std::optional<int> startProgramAndWait(const std::string& program, const std::string& parameters) {
    return startProgramWithin(program, parameters, std::chrono::seconds(0)).exitCode;
}

} // namespace quenvo::platform
