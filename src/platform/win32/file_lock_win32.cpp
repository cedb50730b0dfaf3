/*
 * Takes an exclusive lock on the first byte of a shared lock file, trying again every 10 ms until
 * a deadline. The returned object owns the handle, and destroying it releases the lock.
 */
#include "platform/file_lock.h"
#include "platform/win32/wide_text.h"

#include <windows.h>

#include <thread>

namespace quenvo::platform {

namespace {

class WindowsFileLock final : public FileLock {
  public:
    explicit WindowsFileLock(HANDLE file) : file_(file) {}
    // Closing the handle gives the lock up.
    ~WindowsFileLock() override { CloseHandle(file_); }
    WindowsFileLock(const WindowsFileLock&) = delete;
    WindowsFileLock& operator=(const WindowsFileLock&) = delete;

  private:
    HANDLE file_;
};

} // namespace

// busy becomes true only when the file opened but the wait ran out. A nullptr with busy false
// means the open failed or the file is not a disk file.
std::unique_ptr<FileLock> lockFile(const std::string& path, std::chrono::milliseconds wait,
                                   bool& busy) {
    busy = false;
    // The file is shared, the lock is not: every process opens it and waits for the range.
    const HANDLE file =
        CreateFileW(win32::widen(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    if ((GetFileType(file) != FILE_TYPE_DISK)) {
        CloseHandle(file);
        return nullptr;
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        OVERLAPPED range{};
        // Each try returns at once, so the loop itself times the wait; a zero wait still gets
        // exactly one try.
        if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                       &range) != 0) {
            return std::make_unique<WindowsFileLock>(file);
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            busy = true;
            CloseHandle(file);
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace quenvo::platform
