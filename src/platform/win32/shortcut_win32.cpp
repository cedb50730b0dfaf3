#include "platform/files.h"
#include "platform/shortcut.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/wide_text.h"

#include <windows.h>

#include <cstdio>
#include <objbase.h>
#include <objidl.h>
#include <optional>
#include <shlobj.h>

namespace quenvo::platform {

using win32::ComPtr;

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
    // Saved under a fresh name beside the link and then put in its place: saving onto an
    // existing name would write through a link or hard link planted there, into whatever
    // file it stands for. FALSE: the saved file does not become the object's current file.
    const std::wstring linkFile = win32::widen(linkPath);
    const std::optional<NewFile> fresh = createUniqueFile(
        win32::narrow(linkFile.substr(0, linkFile.find_last_of(L"\\/") + 1)), ".quenvo-lnk-");
    if (!fresh) {
        return false;
    }
    std::fclose(fresh->file);
    const std::wstring temporary = win32::widen(fresh->path);
    if (FAILED(file->Save(temporary.c_str(), FALSE)) ||
        !MoveFileExW(temporary.c_str(), linkFile.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace quenvo::platform
