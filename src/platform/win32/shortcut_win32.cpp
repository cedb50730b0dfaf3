#include "platform/shortcut.h"
#include "platform/win32/wide_text.h"

#include <windows.h>

#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

namespace quenvo::platform {

namespace {

// Releases a COM interface when the scope ends.
template <typename Interface> class ComPtr {
  public:
    ComPtr() = default;
    ~ComPtr() {
        if (pointer_ != nullptr) {
            pointer_->Release();
        }
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    Interface* operator->() const { return pointer_; }
    Interface** put() { return &pointer_; }
    void** putVoid() { return reinterpret_cast<void**>(&pointer_); }

  private:
    Interface* pointer_ = nullptr;
};

} // namespace

bool saveShortcut(const std::string& linkPath, const std::string& target,
                  const std::string& arguments, const std::string& workingFolder) {
    // The shell's link object wants a single-threaded apartment. Initialising again on the
    // same thread is harmless, and it is never undone: the thread may make more links.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr,
                                CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IShellLinkW,
                                link.putVoid()))) {
        return false;
    }
    link->SetPath(win32::widen(target).c_str());
    link->SetArguments(win32::widen(arguments).c_str());
    link->SetWorkingDirectory(win32::widen(workingFolder).c_str());
    ComPtr<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.putVoid()))) {
        return false;
    }
    // FALSE: the saved file does not become the object's current file.
    return SUCCEEDED(file->Save(win32::widen(linkPath).c_str(), FALSE));
}

} // namespace quenvo::platform
