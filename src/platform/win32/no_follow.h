// Handles on a path's own entry: a junction or symbolic link found there is opened as the
// link itself, never as what it points at, so that deleting or inspecting it cannot reach
// anything outside the folders the store owns.
#pragma once

#include <windows.h>

#include <string>

namespace quenvo::platform::win32 {

// Closes a handle when the scope ends.
class OwnedHandle {
  public:
    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
    ~OwnedHandle() { reset(); }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    OwnedHandle(OwnedHandle&& other) noexcept : handle_(other.handle_) {
        other.handle_ = INVALID_HANDLE_VALUE;
    }
    OwnedHandle& operator=(OwnedHandle&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = other.handle_;
            other.handle_ = INVALID_HANDLE_VALUE;
        }
        return *this;
    }
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    void reset() {
        if (valid()) {
            CloseHandle(handle_);
        }
        handle_ = INVALID_HANDLE_VALUE;
    }

  private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Opens the entry `path` names (a file, a folder or a link) with `access`, sharing it with
// everyone; folders open too (backup semantics), and a reparse point is not followed.
OwnedHandle openWithoutFollowing(const std::wstring& path, DWORD access);

// The attributes of an opened entry; INVALID_FILE_ATTRIBUTES when they cannot be read.
DWORD attributesOfHandle(HANDLE handle);

// Opens the entry `path` names like openWithoutFollowing and sets `attributes` to those of
// the opened handle. When the name is a reparse point but the handle is not, the system
// followed the link despite being asked not to (Wine does with a Unix symbolic link): the
// handle stands for the link's target, so none is given, as nothing may be done through it.
OwnedHandle openEntry(const std::wstring& path, DWORD access, DWORD& attributes);

// Marks an entry opened with DELETE access for deletion when its last handle closes,
// clearing a read-only attribute first (the handle needs FILE_WRITE_ATTRIBUTES for that).
bool deleteOnClose(HANDLE handle, DWORD attributes);

// Removes the entry `path` names when it is a file, an empty folder or a link (the link
// alone, its target untouched; a link that only its target can be opened for is left). True
// when it is gone.
bool removeWithoutFollowing(const std::wstring& path);

} // namespace quenvo::platform::win32
