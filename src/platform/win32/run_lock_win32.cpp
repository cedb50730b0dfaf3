#include "platform/folders.h"
#include "platform/formats/run_lock_security.h"
#include "platform/run_lock.h"
#include "platform/win32/wide_text.h"

#include <windows.h>

#include <aclapi.h>
#include <chrono>
#include <cstdint>
#include <sddl.h>
#include <thread>
#include <vector>

namespace quenvo::platform {

namespace {

constexpr const char* kLockFileName = "run.lock";
constexpr std::chrono::milliseconds kWaitPoll{500};

std::string systemErrorText(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length > 0 && buffer != nullptr ? std::wstring(buffer, length) : L"";
    LocalFree(buffer);
    // The text goes inside a sentence of ours: no line end and no period of its own.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                             text.back() == L'.')) {
        text.pop_back();
    }
    return (text.empty() ? std::string("error del sistema") : win32::narrow(text)) + " (" +
           std::to_string(code) + ")";
}

std::string lockError(const std::string& what, DWORD code) {
    return what + " «" + runLockName() + "»: " + systemErrorText(code);
}

// The running user's SID in SDDL form; empty when the token cannot tell.
std::string runningUserSid() {
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) == 0) {
        return {};
    }
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::string text;
    // Whole 8-byte words: the structure holds a pointer.
    std::vector<std::uint64_t> buffer((size + 7) / 8);
    if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size) != 0) {
        wchar_t* sid = nullptr;
        if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid) !=
            0) {
            text = win32::narrow(sid);
            LocalFree(sid);
        }
    }
    CloseHandle(token);
    return text;
}

// The lock file's list (formats/run_lock_security.h), made once per attempt; nothing when it
// cannot be made.
class LockFileSecurity {
  public:
    LockFileSecurity() {
        const std::string text = formats::runLockFileSddl(runningUserSid());
        if (text.empty() ||
            ConvertStringSecurityDescriptorToSecurityDescriptorW(
                win32::widen(text).c_str(), SDDL_REVISION_1, &descriptor_, nullptr) == 0) {
            descriptor_ = nullptr;
        }
    }
    ~LockFileSecurity() { LocalFree(descriptor_); }
    LockFileSecurity(const LockFileSecurity&) = delete;
    LockFileSecurity& operator=(const LockFileSecurity&) = delete;

    PSECURITY_DESCRIPTOR descriptor() const { return descriptor_; }
    PACL dacl() const {
        BOOL present = FALSE;
        BOOL defaulted = FALSE;
        PACL list = nullptr;
        if (descriptor_ == nullptr ||
            GetSecurityDescriptorDacl(descriptor_, &present, &list, &defaulted) == 0 ||
            present == FALSE) {
            return nullptr;
        }
        return list;
    }

  private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

} // namespace

struct RunLock::State {
    HANDLE File = INVALID_HANDLE_VALUE;
};

RunLock::RunLock(std::unique_ptr<State> state) : state_(std::move(state)) {}

RunLock::~RunLock() {
    // The open handle is the lock: closing it, on any thread, gives it up.
    if (state_ && state_->File != INVALID_HANDLE_VALUE) {
        CloseHandle(state_->File);
    }
}

RunLockAttempt tryTakeRunLock() {
    RunLockAttempt attempt;
    if (storeDataFolder().empty()) {
        attempt.error = "no hay carpeta de datos de Quenvo (%ProgramData%\\Quenvo) para el "
                        "archivo del bloqueo";
        return attempt;
    }
    const LockFileSecurity security;
    if (security.dacl() == nullptr) {
        attempt.error = lockError("no se pudo preparar la seguridad del archivo", GetLastError());
        return attempt;
    }
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof(attributes);
    attributes.lpSecurityDescriptor = security.descriptor();
    // No sharing: while this handle is open, every other open of the file fails with a
    // sharing violation, which is how another run finds the lock busy. A link or junction in
    // the file's place is opened itself, not followed, and refused below.
    const HANDLE file = CreateFileW(
        win32::widen(runLockName()).c_str(), GENERIC_READ | READ_CONTROL | WRITE_DAC, 0,
        &attributes, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION) {
            attempt.busy = true;
        } else {
            attempt.error = lockError("no se pudo abrir el archivo del bloqueo", error);
        }
        return attempt;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileInformationByHandle(file, &information) == 0 ||
        (information.dwFileAttributes &
         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        CloseHandle(file);
        attempt.error = "«" + runLockName() + "» no es un archivo normal";
        return attempt;
    }
    // A file left by an older store, or made when the folder let others in, gets the list
    // now: no one else may open it again to keep the runs waiting.
    const DWORD secured = SetSecurityInfo(
        file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
        nullptr, nullptr, security.dacl(), nullptr);
    if (secured != ERROR_SUCCESS) {
        CloseHandle(file);
        attempt.error = lockError("no se pudo proteger el archivo del bloqueo", secured);
        return attempt;
    }
    auto state = std::make_unique<RunLock::State>();
    state->File = file;
    attempt.lock = std::make_unique<RunLock>(std::move(state));
    return attempt;
}

RunLockAttempt waitForRunLock() {
    // A file has nothing to wait on: the attempt is made again until the holder lets go.
    for (;;) {
        RunLockAttempt attempt = tryTakeRunLock();
        if (!attempt.busy) {
            return attempt;
        }
        std::this_thread::sleep_for(kWaitPoll);
    }
}

std::string runLockName() {
    return storeDataFolder() + kLockFileName;
}

} // namespace quenvo::platform
