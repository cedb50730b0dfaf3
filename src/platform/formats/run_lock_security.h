// The security descriptor of the Windows run lock's file, in SDDL: who may open the file at
// all, and so who may hold the lock or keep other runs waiting. Plain text, so that every
// system's tests can read what Windows is given.
#pragma once

#include <string>
#include <string_view>

namespace quenvo::formats {

// A protected DACL (nothing inherited from the folder) that grants full access to SYSTEM, the
// Administrators group and the user whose SID (in "S-1-..." form) is `runningUser`, the one
// taking the lock, and to no one else. Empty for a SID that is not of that form.
std::string runLockFileSddl(std::string_view runningUser);

} // namespace quenvo::formats
