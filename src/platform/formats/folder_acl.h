// Who may write the store's folders on Windows, as plain data that any system can check:
// the protected access list a folder is given (as SDDL text) and the judgement of a folder
// found on disk from its owner and its access entries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quenvo::formats {

inline constexpr std::string_view kSystemSid = "S-1-5-18";
inline constexpr std::string_view kAdministratorsSid = "S-1-5-32-544";

enum class FolderKind {
    // Downloads, the store's data and its logs: nobody but the owners reads them.
    Private,
    // Portable programs: every user runs them, so Users may read and execute.
    Portables,
};

enum class FolderOwner {
    // The creator's default owner: a standard user cannot name another owner.
    Default,
    // Administrators, set when an elevated run takes a folder back.
    Administrators,
};

// The security descriptor in SDDL: SYSTEM and Administrators full control, the running
// user `userSid` full control unless it is SYSTEM itself (or empty), for portable programs
// Users read and execute; every entry inherited by files and sub-folders, and the list
// protected from what the parent folder would pass down.
std::string folderSecurityDescriptor(FolderKind kind, std::string_view userSid,
                                     FolderOwner owner = FolderOwner::Default);

// One access entry of a folder's list, with its SID as text ("S-1-5-...").
struct AccessEntry {
    bool allow = true;
    std::string sid;
    std::uint32_t mask = 0;
    // The entry applies only to what is made inside the folder, not to the folder itself.
    bool inheritOnly = false;
};

struct FolderSecurity {
    std::string ownerSid;
    // False for a NULL list, which lets everyone do everything.
    bool hasDacl = true;
    std::vector<AccessEntry> entries;
};

// The rights that let a holder change a folder or what is in it: write or add files,
// add sub-folders, change extended attributes or attributes, delete children or the
// folder, change its list or owner, and the generic and maximum rights that include them.
inline constexpr std::uint32_t kFolderChangingRights = 0x2 | 0x4 | 0x10 | 0x40 | 0x100 | 0x10000 |
                                                       0x40000 | 0x80000 | 0x40000000 | 0x10000000 |
                                                       0x02000000;

// True when the folder may be used by a run of `userSid`: its owner is SYSTEM,
// Administrators or that user, it has a list, and no entry allows anyone else a right of
// kFolderChangingRights, on the folder or on what would be made in it.
bool folderIsSafe(const FolderSecurity& security, std::string_view userSid);

} // namespace quenvo::formats
