// The access rules of the store's folders on Windows, checked as data: the SDDL text a
// folder is made with, and which owners and access entries make a folder found on disk
// unfit for a run.
#include "platform/formats/folder_acl.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quenvo::formats::acl_test {
namespace {

// Two accounts that share every part but the last, so the rules must compare whole SIDs.
constexpr const char* kUser = "S-1-5-21-1004336348-1177238915-682003330-1001";
constexpr const char* kOtherUser = "S-1-5-21-1004336348-1177238915-682003330-1002";
constexpr const char* kUsers = "S-1-5-32-545";
constexpr const char* kAuthenticatedUsers = "S-1-5-11";
constexpr const char* kEveryone = "S-1-1-0";
constexpr const char* kCreatorOwner = "S-1-3-0";
constexpr const char* kSystem = "S-1-5-18";
constexpr const char* kAdministrators = "S-1-5-32-544";

// FILE_GENERIC_READ | FILE_GENERIC_EXECUTE, as Windows gives Users on a program folder.
constexpr std::uint32_t kReadAndExecute = 0x1200a9;
constexpr std::uint32_t kFullControl = 0x1f01ff;

TEST(FolderAclTest, TheDescriptorOfEachKind) {
    struct Case {
        FolderKind kind;
        std::string user;
        FolderOwner owner;
        std::string sddl;
    };
    // In SDDL, D:P is a protected DACL that takes no entries from the parent, OICI passes each
    // entry on to files and subfolders made inside, and FA is full file access; SYSTEM and
    // Administrators come first in every case.
    const std::string system = "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
    const std::string user = system + "(A;OICI;FA;;;" + kUser + ")";
    // FolderOwner::Administrators puts the owner part O:BA in front. A user that is SYSTEM or
    // empty adds no third entry. Portables appends a read-and-run entry for the built-in Users.
    const Case cases[] = {
        {FolderKind::Private, kUser, FolderOwner::Default, user},
        {FolderKind::Private, kUser, FolderOwner::Administrators, "O:BA" + user},
        // SYSTEM has its entry already; an unknown user adds none.
        {FolderKind::Private, kSystem, FolderOwner::Default, system},
        {FolderKind::Private, "", FolderOwner::Default, system},
        {FolderKind::Portables, kUser, FolderOwner::Default, user + "(A;OICI;0x1200a9;;;BU)"},
        {FolderKind::Portables, kSystem, FolderOwner::Administrators,
         "O:BA" + system + "(A;OICI;0x1200a9;;;BU)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(folderSecurityDescriptor(c.kind, c.user, c.owner), c.sddl) << c.sddl;
    }
}

TEST(FolderAclTest, WhoMayOwnAndWriteAFolder) {
    // The fields are read as the cases use them: the first is false for a denial, and the last is
    // true for the two entries described as applying to what is made inside.
    const std::vector<AccessEntry> made = {
        {true, kSystem, kFullControl, false},
        {true, kAdministrators, kFullControl, false},
        {true, kUser, kFullControl, false},
    };
    // What an elevated run or SYSTEM makes: the running user reaches it through these.
    const std::vector<AccessEntry> machine(made.begin(), made.begin() + 2);
    // Copies the three made entries and appends one more, so each case differs from the store's
    // own folder by a single entry.
    auto with = [&](AccessEntry extra) {
        std::vector<AccessEntry> entries = made;
        entries.push_back(std::move(extra));
        return entries;
    };
    struct Case {
        const char* why;
        FolderSecurity security;
        std::string runningUser;
        bool safe;
    };
    // Read together, the cases accept only an owner that is the running user, Administrators or
    // SYSTEM, and refuse a user's folder when SYSTEM runs. A NULL list is refused while an empty
    // one passes. Denials and the CREATOR OWNER entry do not make a folder unfit here. An entry
    // handing changing rights to others counts even when it only reaches new content.
    const Case cases[] = {
        {"as the store makes it", {kUser, true, made}, kUser, true},
        {"owned by Administrators", {kAdministrators, true, made}, kUser, true},
        {"owned by SYSTEM, run as SYSTEM", {kSystem, true, machine}, kSystem, true},
        {"SYSTEM's folder, for a user", {kSystem, true, machine}, kUser, true},
        {"portables: Users read and run",
         {kAdministrators, true, with({true, kUsers, kReadAndExecute, false})},
         kUser,
         true},
        {"a denial takes rights away only",
         {kUser, true, with({false, kEveryone, kFullControl, false})},
         kUser,
         true},
        {"the creator of what is made inside",
         {kAdministrators, true, with({true, kCreatorOwner, kFullControl, true})},
         kUser,
         true},
        {"an empty list: nobody but the owner", {kUser, true, {}}, kUser, true},
        {"owned by another user", {kOtherUser, true, made}, kUser, false},
        {"owned by Users", {kUsers, true, made}, kUser, false},
        {"owned by the user of another run", {kUser, true, made}, kSystem, false},
        {"a NULL list", {kUser, false, {}}, kUser, false},
        {"Everyone full control",
         {kUser, true, with({true, kEveryone, kFullControl, false})},
         kUser,
         false},
        {"Users may add files, as below C:\\",
         {kAdministrators, true, with({true, kAuthenticatedUsers, 0x4, false})},
         kUser,
         false},
        {"inherited by what is made inside",
         {kAdministrators, true, with({true, kAuthenticatedUsers, 0x1301bf, true})},
         kUser,
         false},
        {"another user of the same machine",
         {kUser, true, with({true, kOtherUser, 0x2, false})},
         kUser,
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(folderIsSafe(c.security, c.runningUser), c.safe) << c.why;
    }
}

TEST(FolderAclTest, EachChangingRightOnItsOwnIsRefused) {
    struct Right {
        std::uint32_t mask;
        const char* name;
    };
    // Each listed right is added alone to Users' read-and-run entry; any one of them is enough to
    // refuse the folder.
    const Right changing[] = {
        {0x2, "FILE_WRITE_DATA / FILE_ADD_FILE"},
        {0x4, "FILE_APPEND_DATA / FILE_ADD_SUBDIRECTORY"},
        {0x10, "FILE_WRITE_EA"},
        {0x40, "FILE_DELETE_CHILD"},
        {0x100, "FILE_WRITE_ATTRIBUTES"},
        {0x10000, "DELETE"},
        {0x40000, "WRITE_DAC"},
        {0x80000, "WRITE_OWNER"},
        {0x40000000, "GENERIC_WRITE"},
        {0x10000000, "GENERIC_ALL"},
        {0x02000000, "MAXIMUM_ALLOWED"},
    };
    for (const Right& right : changing) {
        const FolderSecurity security{
            kUser, true, {{true, kUsers, kReadAndExecute | right.mask, false}}};
        EXPECT_FALSE(folderIsSafe(security, kUser)) << right.name;
        // The same right for the running user, SYSTEM or Administrators is theirs to have.
        for (const char* trusted : {kUser, kSystem, kAdministrators}) {
            // The same right granted to a trusted account, on a folder the running user owns, is
            // accepted.
            const FolderSecurity own{kUser, true, {{true, trusted, right.mask, false}}};
            EXPECT_TRUE(folderIsSafe(own, kUser)) << right.name << " for " << trusted;
        }
    }
    // Reading, running, reading attributes and the security descriptor change nothing.
    for (const std::uint32_t harmless :
         {0x1u, 0x8u, 0x20u, 0x80u, 0x20000u, 0x100000u, 0x80000000u, 0x20000000u}) {
        // Each harmless mask is given to Everyone on its own, and the folder stays fit with each
        // of them.
        const FolderSecurity security{kUser, true, {{true, kEveryone, harmless, false}}};
        EXPECT_TRUE(folderIsSafe(security, kUser)) << std::hex << harmless;
    }
}

} // namespace
} // namespace quenvo::formats::acl_test
