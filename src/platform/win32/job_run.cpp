#include "platform/win32/job_run.h"

#include <cwchar>
#include <cwctype>
#include <string>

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

// The session's own programs, which live as long as the session does once started: Wine starts
// its desktop and its services from whichever program first needs them (msiexec does), and
// Windows' shell may be restarted by an uninstaller. Nobody waits for them to end.
bool isSessionProgram(const std::wstring& image) {
    static constexpr const wchar_t* kSessionPrograms[] = {
        L"\\explorer.exe", L"\\rpcss.exe",   L"\\services.exe", L"\\winedevice.exe",
        L"\\plugplay.exe", L"\\svchost.exe", L"\\conhost.exe",
    };
    std::wstring lower = image;
    for (wchar_t& c : lower) {
        c = static_cast<wchar_t>(towlower(c));
    }
    // Only those in the system folder: an uninstaller's own "explorer.exe" counts.
    if (lower.find(L"\\windows\\system32\\") == std::wstring::npos) {
        return false;
    }
    for (const wchar_t* name : kSessionPrograms) {
        const std::size_t length = wcslen(name);
        if (lower.size() >= length && lower.compare(lower.size() - length, length, name) == 0) {
            return true;
        }
    }
    return false;
}

// Whether the process runs one of the session's own programs.
bool runsSessionProgram(ULONG_PTR processId) {
    const HANDLE process =
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(processId));
    if (process == nullptr) {
        return false;
    }
    std::wstring image(MAX_PATH * 4, L'\0');
    DWORD size = static_cast<DWORD>(image.size());
    const bool named = QueryFullProcessImageNameW(process, 0, image.data(), &size) != 0;
    CloseHandle(process);
    image.resize(named ? size : 0);
    return named && isSessionProgram(image);
}

// Whether processes other than the session's own are still in `job`; false when the job
// cannot tell.
bool workLeftIn(HANDLE job) {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
    if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting,
                                   sizeof(accounting), nullptr) ||
        accounting.ActiveProcesses == 0) {
        return false;
    }
    // Room for the processes counted, and a few started since.
    const std::size_t room = accounting.ActiveProcesses + 16;
    std::vector<unsigned char> buffer(sizeof(JOBOBJECT_BASIC_PROCESS_ID_LIST) +
                                      room * sizeof(ULONG_PTR));
    auto* list = reinterpret_cast<JOBOBJECT_BASIC_PROCESS_ID_LIST*>(buffer.data());
    if (!QueryInformationJobObject(job, JobObjectBasicProcessIdList, list,
                                   static_cast<DWORD>(buffer.size()), nullptr)) {
        // Without the list every process counts.
        return true;
    }
    for (DWORD i = 0; i < list->NumberOfProcessIdsInList; ++i) {
        if (!runsSessionProgram(list->ProcessIdList[i])) {
            return true;
        }
    }
    return list->NumberOfAssignedProcesses > list->NumberOfProcessIdsInList;
}

// Waits until `job` holds none but the session's own programs, or `deadline` passes; false
// at the deadline. Asked in turns rather than through a completion port: the accounting is
// there on every Windows and Wine.
bool waitUntilEmpty(HANDLE job, ULONGLONG deadline) {
    while (workLeftIn(job)) {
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
