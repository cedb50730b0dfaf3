#include "platform/taskbar.h"

#include <windows.h>

#include <objbase.h>
#include <shobjidl.h>

namespace quenvo::platform {

struct TaskbarProgress::Shell {
    // Balanced in the destructor only when this object joined the apartment.
    bool comJoined = false;
    ITaskbarList3* list = nullptr;

    Shell() {
        const HRESULT joined = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // S_FALSE: the thread was in an apartment already, and still counts this call.
        comJoined = joined == S_OK || joined == S_FALSE;
    }
    ~Shell() {
        if (list != nullptr) {
            list->Release();
        }
        if (comJoined) {
            CoUninitialize();
        }
    }
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // The shell's object, made and initialised once; the failure's result otherwise.
    HRESULT ready() {
        if (list != nullptr) {
            return S_OK;
        }
        ITaskbarList3* made = nullptr;
        HRESULT result = CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                          IID_ITaskbarList3, reinterpret_cast<void**>(&made));
        if (FAILED(result)) {
            return result;
        }
        result = made->HrInit();
        if (FAILED(result)) {
            made->Release();
            return result;
        }
        list = made;
        return S_OK;
    }
};

TaskbarProgress::TaskbarProgress() : shell_(std::make_unique<Shell>()) {}

TaskbarProgress::~TaskbarProgress() = default;

long TaskbarProgress::showProgress(std::uintptr_t window, std::uint64_t done, std::uint64_t total) {
    const HRESULT ready = shell_->ready();
    if (FAILED(ready)) {
        return ready;
    }
    // A button that shows no progress takes the normal state with its value.
    return shell_->list->SetProgressValue(reinterpret_cast<HWND>(window), done, total);
}

long TaskbarProgress::clearProgress(std::uintptr_t window) {
    const HRESULT ready = shell_->ready();
    if (FAILED(ready)) {
        return ready;
    }
    return shell_->list->SetProgressState(reinterpret_cast<HWND>(window), TBPF_NOPROGRESS);
}

} // namespace quenvo::platform
