#include "platform/run_lock.h"
#include "platform/win32/wide_text.h"

#include <windows.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <sddl.h>
#include <thread>

namespace quenvo::platform {

namespace {

constexpr const wchar_t* kMutexName = L"Global\\QuenvoRun";

std::string systemErrorText(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length > 0 && buffer != nullptr ? std::wstring(buffer, length) : L"";
    LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
        text.pop_back();
    }
    return win32::narrow(text) + " (" + std::to_string(code) + ")";
}

std::string lockError(DWORD code) {
    return "No se pudo usar el bloqueo de Quenvo «" + runLockName() + "»: " + systemErrorText(code);
}

// The mutex, made so that the administrators and the system account reach it from every
// session: a run as SYSTEM and a window of an elevated user take the same lock.
HANDLE openMutex(DWORD& error) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof(attributes);
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(
            L"D:(A;;GA;;;SY)(A;;GA;;;BA)", SDDL_REVISION_1, &descriptor, nullptr) != 0) {
        attributes.lpSecurityDescriptor = descriptor;
    }
    HANDLE mutex = CreateMutexW(&attributes, FALSE, kMutexName);
    error = mutex == nullptr ? GetLastError() : ERROR_SUCCESS;
    LocalFree(descriptor);
    if (mutex == nullptr && error == ERROR_ACCESS_DENIED) {
        // Made by a run with other rights: waiting on it and releasing it is all a run needs.
        mutex = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, kMutexName);
        error = mutex == nullptr ? GetLastError() : ERROR_SUCCESS;
    }
    return mutex;
}

} // namespace

// A mutex belongs to the thread that took it, and only that thread may release it; the
// holder is a thread of its own, so that the lock may be given up from any thread.
struct RunLock::State {
    HANDLE Mutex = nullptr;
    HANDLE Release = nullptr;
    std::thread Holder;
};

RunLock::RunLock(std::unique_ptr<State> state) : state_(std::move(state)) {}

RunLock::~RunLock() {
    SetEvent(state_->Release);
    state_->Holder.join();
    CloseHandle(state_->Release);
    CloseHandle(state_->Mutex);
}

namespace {

RunLockAttempt takeRunLock(DWORD wait) {
    RunLockAttempt attempt;
    DWORD error = ERROR_SUCCESS;
    auto state = std::make_unique<RunLock::State>();
    state->Mutex = openMutex(error);
    if (state->Mutex == nullptr) {
        attempt.error = lockError(error);
        return attempt;
    }
    state->Release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (state->Release == nullptr) {
        attempt.error = lockError(GetLastError());
        CloseHandle(state->Mutex);
        return attempt;
    }
    // What the holder's wait gave, and the system's error when it failed. Shared with the
    // holder, which still holds it after this function has returned: a promise on this stack
    // could be gone while the holder's set_value was still finishing.
    struct Outcome {
        std::mutex mutex;
        std::condition_variable ready;
        bool known = false;
        DWORD result = WAIT_FAILED;
        DWORD error = ERROR_SUCCESS;
    };
    auto outcome = std::make_shared<Outcome>();
    state->Holder = std::thread([mutex = state->Mutex, release = state->Release, wait, outcome] {
        const DWORD result = WaitForSingleObject(mutex, wait);
        const DWORD waitError = result == WAIT_FAILED ? GetLastError() : ERROR_SUCCESS;
        {
            const std::lock_guard lock(outcome->mutex);
            outcome->result = result;
            outcome->error = waitError;
            outcome->known = true;
        }
        outcome->ready.notify_all();
        // An abandoned mutex is the lock of a run that ended without giving it up: free now.
        if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) {
            WaitForSingleObject(release, INFINITE);
            ReleaseMutex(mutex);
        }
    });
    DWORD result = WAIT_FAILED;
    DWORD holderError = ERROR_SUCCESS;
    {
        std::unique_lock lock(outcome->mutex);
        outcome->ready.wait(lock, [&] { return outcome->known; });
        result = outcome->result;
        holderError = outcome->error;
    }
    if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) {
        attempt.lock = std::make_unique<RunLock>(std::move(state));
        return attempt;
    }
    state->Holder.join();
    CloseHandle(state->Release);
    CloseHandle(state->Mutex);
    if (result == WAIT_TIMEOUT) {
        attempt.busy = true;
    } else {
        attempt.error = lockError(holderError);
    }
    return attempt;
}

} // namespace

RunLockAttempt tryTakeRunLock() {
    return takeRunLock(0);
}

RunLockAttempt waitForRunLock() {
    return takeRunLock(INFINITE);
}

std::string runLockName() {
    return win32::narrow(kMutexName);
}

} // namespace quenvo::platform
