#include "platform/win32/job_run.h"

namespace quenvo::platform::win32 {

namespace {

// What a process ended at the limit exits with: WAIT_TIMEOUT.
constexpr UINT kStoppedExitCode = WAIT_TIMEOUT;
// How long the ended processes get to go away before the waiting stops anyway.
constexpr DWORD kEndingWait = 30000;

} // namespace

JobRun runInJob(const wchar_t* application, std::vector<wchar_t>& commandLine,
                DWORD limitMilliseconds) {
    JobRun run;
    // Without a limit nothing is ever ended, so no job is needed.
    const HANDLE job = limitMilliseconds != 0 ? CreateJobObjectW(nullptr, nullptr) : nullptr;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // Suspended until it is in the job: a child started before would escape it.
    const DWORD flags = NORMAL_PRIORITY_CLASS | (job != nullptr ? CREATE_SUSPENDED : 0);
    if (!CreateProcessW(application, commandLine.data(), nullptr, nullptr, FALSE, flags, nullptr,
                        nullptr, &startup, &process)) {
        run.startError = GetLastError();
        if (job != nullptr) {
            CloseHandle(job);
        }
        return run;
    }
    run.started = true;
    // A store that itself runs in a job that refuses nested ones still ends the program.
    const bool inJob = job != nullptr && AssignProcessToJobObject(job, process.hProcess) != 0;
    if (job != nullptr) {
        ResumeThread(process.hThread);
    }
    CloseHandle(process.hThread);
    const DWORD waited = WaitForSingleObject(process.hProcess,
                                             limitMilliseconds != 0 ? limitMilliseconds : INFINITE);
    if (waited == WAIT_TIMEOUT) {
        run.timedOut = true;
        if (inJob) {
            TerminateJobObject(job, kStoppedExitCode);
        } else {
            TerminateProcess(process.hProcess, kStoppedExitCode);
        }
        WaitForSingleObject(process.hProcess, kEndingWait);
    } else {
        run.exitKnown = GetExitCodeProcess(process.hProcess, &run.exitCode) != 0;
    }
    CloseHandle(process.hProcess);
    if (job != nullptr) {
        CloseHandle(job);
    }
    return run;
}

} // namespace quenvo::platform::win32
