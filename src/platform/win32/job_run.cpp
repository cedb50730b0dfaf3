#include "platform/win32/job_run.h"

namespace quenvo::platform::win32 {

namespace {

// What a process ended at the limit exits with: WAIT_TIMEOUT.
constexpr UINT kStoppedExitCode = WAIT_TIMEOUT;
// How long the ended processes get to go away before the waiting stops anyway.
constexpr DWORD kEndingWait = 30000;
// How often a job is asked whether processes are left in it.
constexpr DWORD kJobPollInterval = 100;

// The milliseconds left until `deadline` (a GetTickCount64 value; 0: none), as a wait takes.
DWORD remainingUntil(ULONGLONG deadline) {
    if (deadline == 0) {
        return INFINITE;
    }
    const ULONGLONG now = GetTickCount64();
    return now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
}

// The processes still in `job`; 0 when the job cannot tell.
DWORD activeProcesses(HANDLE job) {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
    if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting,
                                   sizeof(accounting), nullptr)) {
        return 0;
    }
    return accounting.ActiveProcesses;
}

// Waits until `job` is empty or `deadline` passes; false at the deadline. Asked in turns
// rather than through a completion port: the accounting is there on every Windows and Wine.
bool waitUntilEmpty(HANDLE job, ULONGLONG deadline) {
    while (activeProcesses(job) != 0) {
        const DWORD left = remainingUntil(deadline);
        if (left == 0) {
            return false;
        }
        Sleep(left < kJobPollInterval ? left : kJobPollInterval);
    }
    return true;
}

} // namespace

JobRun runInJob(const wchar_t* application, std::vector<wchar_t>& commandLine,
                DWORD limitMilliseconds, bool waitForAll) {
    JobRun run;
    // Without a limit nothing is ever ended, so no job is needed, unless its processes are
    // to be waited for.
    const HANDLE job =
        limitMilliseconds != 0 || waitForAll ? CreateJobObjectW(nullptr, nullptr) : nullptr;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // Suspended until it is in the job: a child started before would escape it.
    const DWORD flags = NORMAL_PRIORITY_CLASS | (job != nullptr ? CREATE_SUSPENDED : 0);
    const ULONGLONG deadline = limitMilliseconds != 0 ? GetTickCount64() + limitMilliseconds : 0;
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
    bool ended = WaitForSingleObject(process.hProcess, remainingUntil(deadline)) != WAIT_TIMEOUT;
    if (ended) {
        run.exitKnown = GetExitCodeProcess(process.hProcess, &run.exitCode) != 0;
        if (waitForAll && inJob) {
            ended = waitUntilEmpty(job, deadline);
        }
    }
    if (!ended) {
        run.timedOut = true;
        run.exitKnown = false;
        if (inJob) {
            TerminateJobObject(job, kStoppedExitCode);
        } else {
            TerminateProcess(process.hProcess, kStoppedExitCode);
        }
        WaitForSingleObject(process.hProcess, kEndingWait);
    }
    CloseHandle(process.hProcess);
    if (job != nullptr) {
        CloseHandle(job);
    }
    return run;
}

} // namespace quenvo::platform::win32
