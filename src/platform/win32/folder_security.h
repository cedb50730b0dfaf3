// The store's folders on Windows made and checked by who may write them: made with a
// protected access list, an existing one read back into the plain model that
// formats/folder_acl.h judges, and taken back by an elevated run when others may change it.
#pragma once

#include "platform/folders.h"
#include "platform/formats/folder_acl.h"

#include <windows.h>

#include <optional>
#include <string>

namespace quenvo::platform::win32 {

// The running account's SID as text ("S-1-5-21-..."); empty when it cannot be read.
std::string runningUserSid();

// True when the run may take folders back: its token is elevated, or it is SYSTEM.
bool runIsElevated();

// Makes the folder `path` (its parent must exist) for `kind`, or checks the one that is
// there: used when its owner is SYSTEM, Administrators or the running user and nobody else
// may change it; otherwise a run that `mayTakeBack` (elevated, or SYSTEM: runIsElevated)
// takes it back (owner Administrators, the protected list; a link in its place is removed
// and a folder made anew) and any other run refuses it with the reason in Spanish. The path
// in the answer ends with a backslash.
PreparedFolder prepareProtectedFolder(const std::wstring& path, formats::FolderKind kind,
                                      bool mayTakeBack);

// The owner and access list of the folder `path` names (a link there is read as the link),
// in the form formats::folderIsSafe judges; nothing when they cannot be read.
std::optional<formats::FolderSecurity> folderSecurity(const std::wstring& path);

// Makes a new folder with the protected list of `kind`: ERROR_SUCCESS, or the system's error
// (ERROR_ALREADY_EXISTS when the name is taken).
DWORD makeProtectedFolder(const std::wstring& path, formats::FolderKind kind);
bool createProtectedFolder(const std::wstring& path, formats::FolderKind kind);

} // namespace quenvo::platform::win32
