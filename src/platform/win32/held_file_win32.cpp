#include "platform/held_file.h"
#include "platform/win32/wide_text.h"

#include <windows.h>

#include <algorithm>
#include <atomic>

namespace quenvo::platform {

struct HeldFile::State {
    HANDLE Handle = INVALID_HANDLE_VALUE;
};

HeldFile::HeldFile() : state_(std::make_unique<State>()) {}

HeldFile::~HeldFile() {
    if (state_->Handle != INVALID_HANDLE_VALUE) {
        CloseHandle(state_->Handle);
    }
}

std::unique_ptr<HeldFile> HeldFile::open(const std::string& path) {
    // Reading is shared, so that the setup program, msiexec or the extraction can open it;
    // writing, renaming and deleting are not, until the handle is closed.
    // A reparse point in the file's place is opened as itself, not followed, and refused.
    const HANDLE handle =
        CreateFileW(win32::widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle, &information) ||
        (information.dwFileAttributes &
         (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::unique_ptr<HeldFile> held(new HeldFile());
    held->state_->Handle = handle;
    return held;
}

std::int64_t HeldFile::read(char* buffer, std::size_t size) {
    DWORD got = 0;
    const auto wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1U << 30));
    if (!ReadFile(state_->Handle, buffer, wanted, &got, nullptr)) {
        return -1;
    }
    return got;
}

bool heldFileShutsOutWriters() {
    return true;
}

std::optional<std::string> createPrivateFolder(const std::string& parent, const std::string& stem) {
    // The folder inherits the permissions of the store's own download folder.
    static std::atomic<unsigned> counter{0};
    std::string base = parent;
    if (!base.empty() && base.back() != '\\' && base.back() != '/') {
        base += '\\';
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path =
            base + stem + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
        if (CreateDirectoryW(win32::widen(path).c_str(), nullptr)) {
            return path;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace quenvo::platform
