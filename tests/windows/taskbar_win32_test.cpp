// The taskbar button's progress through the shell's ITaskbarList3. Wine keeps no taskbar
// that shows it, so these tests prove what can be proven there: every call reaches the
// shell's object on a real top-level window and succeeds.
#include "platform/taskbar.h"

#include <windows.h>

#include <cstdint>
#include <gtest/gtest.h>

namespace quenvo {
namespace {

LRESULT CALLBACK plainWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

// A shown top-level window with a taskbar button of its own, as the installer window is.
// Wine without a display (as the tests run) makes no top-level window: a message-only
// window stands in there, which Wine's shell object takes like any other.
class TopLevelWindow {
  public:
    TopLevelWindow() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = plainWindowProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"QuenvoTaskbarTest";
        RegisterClassW(&windowClass);
        handle_ =
            CreateWindowExW(WS_EX_APPWINDOW, L"QuenvoTaskbarTest", L"Quenvo - Instalando Programas",
                            WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 464, 458, nullptr,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
        if (handle_ != nullptr) {
            ShowWindow(handle_, SW_SHOWNORMAL);
        } else {
            handle_ =
                CreateWindowExW(0, L"QuenvoTaskbarTest", L"Quenvo - Instalando Programas", 0, 0, 0,
                                0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
        }
    }
    ~TopLevelWindow() {
        if (handle_ != nullptr) {
            DestroyWindow(handle_);
        }
    }
    TopLevelWindow(const TopLevelWindow&) = delete;
    TopLevelWindow& operator=(const TopLevelWindow&) = delete;

    HWND handle() const { return handle_; }
    std::uintptr_t native() const { return reinterpret_cast<std::uintptr_t>(handle_); }

  private:
    HWND handle_ = nullptr;
};

TEST(TaskbarProgressWin32Test, ARunsProgressAndItsEndReachTheButton) {
    TopLevelWindow window;
    ASSERT_NE(window.handle(), nullptr);
    platform::TaskbarProgress taskbar;
    // What the installer window sends through a run: thousandths, then no progress.
    for (std::uint64_t done : {0u, 1u, 275u, 999u, 1000u}) {
        EXPECT_EQ(taskbar.showProgress(window.native(), done, 1000), S_OK) << done;
    }
    EXPECT_EQ(taskbar.clearProgress(window.native()), S_OK);
    // A new run on the same button.
    EXPECT_EQ(taskbar.showProgress(window.native(), 10, 1000), S_OK);
    EXPECT_EQ(taskbar.clearProgress(window.native()), S_OK);
}

TEST(TaskbarProgressWin32Test, EachWindowMakesItsOwnShellObjectOnTheSameThread) {
    // The installer window may be made again (the tests do): each object joins the
    // thread's apartment and leaves it in balance.
    TopLevelWindow window;
    ASSERT_NE(window.handle(), nullptr);
    for (int round = 0; round < 3; ++round) {
        platform::TaskbarProgress taskbar;
        EXPECT_EQ(taskbar.showProgress(window.native(), 500, 1000), S_OK) << round;
        EXPECT_EQ(taskbar.clearProgress(window.native()), S_OK) << round;
    }
    // The apartment is still the thread's own after they have gone.
    const HRESULT joined = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    EXPECT_TRUE(joined == S_OK || joined == S_FALSE);
    CoUninitialize();
}

} // namespace
} // namespace quenvo
