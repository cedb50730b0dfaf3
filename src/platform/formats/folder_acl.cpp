#include "platform/formats/folder_acl.h"

namespace quenvo::formats {

namespace {

// Entries for CREATOR OWNER and OWNER RIGHTS stand for the owner of the folder or of what is
// made in it; the owner is checked to be trusted, and only trusted accounts may make
// anything there, so such entries give nobody else a right.
constexpr std::string_view kCreatorOwnerSid = "S-1-3-0";
constexpr std::string_view kOwnerRightsSid = "S-1-3-4";

bool isTrusted(std::string_view sid, std::string_view userSid) {
    return sid == kSystemSid || sid == kAdministratorsSid || (!userSid.empty() && sid == userSid);
}

std::string fullControl(std::string_view sid) {
    return "(A;OICI;FA;;;" + std::string(sid) + ")";
}

} // namespace

std::string folderSecurityDescriptor(FolderKind kind, std::string_view userSid, FolderOwner owner) {
    std::string text = owner == FolderOwner::Administrators ? "O:BA" : "";
    text += "D:P" + fullControl("SY") + fullControl("BA");
    if (!userSid.empty() && userSid != kSystemSid) {
        text += fullControl(userSid);
    }
    if (kind == FolderKind::Portables) {
        // FILE_GENERIC_READ | FILE_GENERIC_EXECUTE: list, read, run; nothing that changes.
        text += "(A;OICI;0x1200a9;;;BU)";
    }
    return text;
}

bool folderIsSafe(const FolderSecurity& security, std::string_view userSid) {
    if (!isTrusted(security.ownerSid, userSid) || !security.hasDacl) {
        return false;
    }
    for (const AccessEntry& entry : security.entries) {
        // A denial only takes rights away. An inherit-only entry does not apply to the
        // folder, but it would to the downloads made in it: it counts the same.
        if (!entry.allow || (entry.mask & kFolderChangingRights) == 0 ||
            isTrusted(entry.sid, userSid)) {
            continue;
        }
        if (entry.sid == kOwnerRightsSid || entry.sid == kCreatorOwnerSid) {
            continue;
        }
        return false;
    }
    return true;
}

} // namespace quenvo::formats
