// The run lock on Windows is the file run.lock in the store's data folder, held open with no
// sharing: whoever else has the file open makes it busy, a folder in its place is an error
// (no run then installs), and the named mutex of older versions blocks nothing any more.
#include "platform/folders.h"
#include "platform/run_lock.h"
#include "win_test_support.h"

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace quenvo {
namespace {

using namespace std::chrono_literals;

std::wstring lockPath() {
    return platform::win32::widen(platform::runLockName());
}

TEST(RunLockWin32Test, IsTheFileRunLockInTheStoresDataFolder) {
    EXPECT_EQ(platform::runLockName(), platform::storeDataFolder() + "run.lock");
    platform::RunLockAttempt attempt = platform::tryTakeRunLock();
    ASSERT_TRUE(attempt.lock) << attempt.error;
    const DWORD attributes = GetFileAttributesW(lockPath().c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(attributes & FILE_ATTRIBUTE_DIRECTORY, 0U);
    // No sharing at all: not even reading the file is let in while the lock is held.
    const HANDLE reader = CreateFileW(lockPath().c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(reader, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (reader != INVALID_HANDLE_VALUE) {
        CloseHandle(reader);
    }
}

TEST(RunLockWin32Test, AnotherHandleOnTheFileMakesItBusyUntilItCloses) {
    // Another run has the file open (any access, any sharing of its own).
    const HANDLE other = CreateFileW(lockPath().c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE) << GetLastError();
    const platform::RunLockAttempt busy = platform::tryTakeRunLock();
    EXPECT_FALSE(busy.lock);
    EXPECT_TRUE(busy.busy);
    EXPECT_EQ(busy.error, "");
    // A waiting run takes it once the handle is closed: it tries again every 500 ms.
    std::future<platform::RunLockAttempt> waiting =
        std::async(std::launch::async, platform::waitForRunLock);
    EXPECT_EQ(waiting.wait_for(700ms), std::future_status::timeout);
    CloseHandle(other);
    ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
    const platform::RunLockAttempt taken = waiting.get();
    EXPECT_TRUE(taken.lock) << taken.error;
}

TEST(RunLockWin32Test, TheOldMutexHeldByAnotherRunBlocksNothing) {
    // Held by another thread: a mutex's own thread could take it again in any case.
    std::promise<void> created;
    const HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(release, nullptr);
    std::thread holder([&created, release] {
        const HANDLE mutex = CreateMutexW(nullptr, TRUE, L"Global\\QuenvoRun");
        created.set_value();
        WaitForSingleObject(release, INFINITE);
        if (mutex != nullptr) {
            ReleaseMutex(mutex);
            CloseHandle(mutex);
        }
    });
    created.get_future().wait();
    const platform::RunLockAttempt attempt = platform::tryTakeRunLock();
    EXPECT_TRUE(attempt.lock) << attempt.error;
    EXPECT_FALSE(attempt.busy);
    SetEvent(release);
    holder.join();
    CloseHandle(release);
}

TEST(RunLockWin32Test, AFolderInPlaceOfTheFileIsAnErrorNotAWait) {
    DeleteFileW(lockPath().c_str());
    ASSERT_TRUE(CreateDirectoryW(lockPath().c_str(), nullptr)) << GetLastError();
    const platform::RunLockAttempt attempt = platform::tryTakeRunLock();
    RemoveDirectoryW(lockPath().c_str());
    EXPECT_FALSE(attempt.lock);
    EXPECT_FALSE(attempt.busy);
    EXPECT_NE(attempt.error.find("«" + platform::runLockName() + "»"), std::string::npos)
        << attempt.error;
    EXPECT_TRUE(platform::runLockErrorLine(attempt.error)
                    .starts_with("No se pudo tomar el bloqueo de instalación de Quenvo: "));
}

} // namespace
} // namespace quenvo
