/*
 * Creates folders under a protected security descriptor built by the formats layer, and judges
 * folders that already exist. To judge one, it reads the folder's owner and access list into a
 * FolderSecurity that formats::folderIsSafe decides on. prepareProtectedFolder tries to create the
 * folder first and falls to checkExisting only on ERROR_ALREADY_EXISTS. checkExisting refuses
 * links and non-folders; in an elevated run it instead replaces a link with a new protected
 * folder, or rewrites a folder's owner and list and checks the result again. Each outcome is a
 * PreparedFolder holding either the folder's text ending in a backslash or a Spanish message
 * saying why it is not used.
 */
#include "platform/win32/folder_security.h"

#include "platform/win32/no_follow.h"
#include "platform/win32/wide_text.h"

#include <windows.h>

#include <aclapi.h>
#include <optional>
#include <sddl.h>

namespace quenvo::platform::win32 {

namespace {

using formats::FolderKind;

// Gives an empty string for a null SID or a failed conversion; the text the system allocates is
// copied before it is freed with LocalFree.
std::string sidText(PSID sid) {
    LPSTR text = nullptr;
    if (sid == nullptr || !ConvertSidToStringSidA(sid, &text)) {
        return {};
    }
    std::string result(text);
    LocalFree(text);
    return result;
}

// A security descriptor made from SDDL text, freed when the scope ends.
class Descriptor {
  public:
    // A failed conversion leaves descriptor_ null, so every user tests get() for null before
    // relying on it.
    explicit Descriptor(const std::string& sddl) {
        ConvertStringSecurityDescriptorToSecurityDescriptorW(widen(sddl).c_str(), SDDL_REVISION_1,
                                                             &descriptor_, nullptr);
    }
    ~Descriptor() { LocalFree(descriptor_); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    PSECURITY_DESCRIPTOR get() const { return descriptor_; }

  private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

// Adds a backslash unless one ends the path already, so "C:\Data" and "C:\Data\" both show as
// "C:\Data\".
std::string folderText(const std::wstring& path) {
    std::wstring shown = path;
    if (shown.empty() || shown.back() != L'\\') {
        shown.push_back(L'\\');
    }
    return narrow(shown);
}

std::string refusedAsChangeable(const std::wstring& path) {
    return "La carpeta «" + folderText(path) +
           "» es de otro usuario o la pueden modificar otros usuarios; no se usa.";
}

// The owner and access list of an opened folder, as the model judges them.
std::optional<formats::FolderSecurity> securityOf(HANDLE handle) {
    // owner and dacl point into the descriptor that GetSecurityInfo allocates, so it is freed only
    // after every entry is copied into strings. A null DACL is recorded as hasDacl false with no
    // entries.
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(handle, SE_FILE_OBJECT,
                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                        &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    formats::FolderSecurity security;
    security.ownerSid = sidText(owner);
    security.hasDacl = dacl != nullptr;
    for (DWORD index = 0; dacl != nullptr && index < dacl->AceCount; ++index) {
        void* ace = nullptr;
        if (!GetAce(dacl, index, &ace)) {
            LocalFree(descriptor);
            return std::nullopt;
        }
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        formats::AccessEntry entry;
        // inheritOnly is kept so the judge can set aside entries that apply only to what is
        // created inside the folder.
        entry.inheritOnly = (header->AceFlags & INHERIT_ONLY_ACE) != 0;
        switch (header->AceType) {
        case ACCESS_ALLOWED_ACE_TYPE:
        case ACCESS_ALLOWED_CALLBACK_ACE_TYPE: {
            // The callback form starts like the plain one; its condition can only narrow
            // whom it admits, so it is judged as if it always held.
            const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
            entry.mask = allowed->Mask;
            entry.sid = sidText(const_cast<DWORD*>(&allowed->SidStart));
            break;
        }
        case ACCESS_DENIED_ACE_TYPE:
        case ACCESS_DENIED_CALLBACK_ACE_TYPE: {
            const auto* denied = static_cast<const ACCESS_DENIED_ACE*>(ace);
            entry.allow = false;
            entry.mask = denied->Mask;
            entry.sid = sidText(const_cast<DWORD*>(&denied->SidStart));
            break;
        }
        case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
        case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE:
        case ACCESS_ALLOWED_COMPOUND_ACE_TYPE:
            // Unusual on a folder and laid out differently: counted as letting anyone in.
            entry.mask = GENERIC_ALL;
            entry.sid = "?";
            break;
        default:
            // Audit entries and labels grant nothing.
            continue;
        }
        security.entries.push_back(std::move(entry));
    }
    LocalFree(descriptor);
    return security;
}

// Failure is silent: AdjustTokenPrivileges runs only when the name resolves, and its result is not
// checked. A privilege the token lacks therefore shows up later, as a failed SetSecurityInfo.
void enablePrivilege(HANDLE token, const wchar_t* name) {
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (LookupPrivilegeValueW(nullptr, name, &privileges.Privileges[0].Luid)) {
        AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    }
}

// Lets an elevated run take ownership of a folder and write any owner and list on it.
void enableTakingBack() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
        return;
    }
    enablePrivilege(token, L"SeTakeOwnershipPrivilege");
    enablePrivilege(token, L"SeRestorePrivilege");
    CloseHandle(token);
}

// Gives an opened folder the owner Administrators and the protected list of `kind`.
bool takeBack(HANDLE handle, FolderKind kind) {
    // The wanted owner and DACL are pointers into this descriptor, which stays alive until
    // SetSecurityInfo returns. PROTECTED_DACL_SECURITY_INFORMATION keeps entries inherited from
    // the parent out of the new list.
    const Descriptor wanted(formats::folderSecurityDescriptor(
        kind, runningUserSid(), formats::FolderOwner::Administrators));
    if (wanted.get() == nullptr) {
        return false;
    }
    PSID owner = nullptr;
    BOOL ownerDefaulted = FALSE;
    PACL dacl = nullptr;
    BOOL present = FALSE;
    BOOL daclDefaulted = FALSE;
    if (!GetSecurityDescriptorOwner(wanted.get(), &owner, &ownerDefaulted) ||
        !GetSecurityDescriptorDacl(wanted.get(), &present, &dacl, &daclDefaulted) || !present) {
        return false;
    }
    return SetSecurityInfo(handle, SE_FILE_OBJECT,
                           OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                               PROTECTED_DACL_SECURITY_INFORMATION,
                           owner, nullptr, dacl, nullptr) == ERROR_SUCCESS;
}

// Judges the folder `path` names, and takes it back when `elevated` and it is not fit.
PreparedFolder checkExisting(const std::wstring& path, FolderKind kind, bool elevated) {
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    OwnedHandle handle = openEntry(path, READ_CONTROL | FILE_READ_ATTRIBUTES, attributes);
    // A link by its name or by its handle: openEntry gives no handle when only the name
    // tells, as the system then opened the link's target.
    const DWORD named = GetFileAttributesW(path.c_str());
    const bool link =
        (named != INVALID_FILE_ATTRIBUTES && (named & FILE_ATTRIBUTE_REPARSE_POINT) != 0) ||
        (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0);
    if (!handle.valid() && !link) {
        return {{}, "No se pudo abrir la carpeta «" + folderText(path) + "»; no se usa."};
    }
    // With no link, reaching here means the handle is valid, so attributes came from the entry
    // itself.
    if (!link && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return {{}, "«" + folderText(path) + "» no es una carpeta; no se usa."};
    }
    if (link) {
        handle.reset();
        // What a link points at is someone's choice: the link goes, a real folder comes.
        if (elevated && removeWithoutFollowing(path) && createProtectedFolder(path, kind)) {
            return {folderText(path), {}};
        }
        return {{}, "La carpeta «" + folderText(path) + "» es un enlace a otro lugar; no se usa."};
    }
    const std::string user = runningUserSid();
    const std::optional<formats::FolderSecurity> security = securityOf(handle.get());
    if (security && formats::folderIsSafe(*security, user)) {
        return {folderText(path), {}};
    }
    // A run that is not elevated only reports the problem and changes nothing.
    if (!elevated) {
        return {{}, refusedAsChangeable(path)};
    }
    // The read-only handle is dropped and the entry reopened with WRITE_DAC and WRITE_OWNER once
    // the privileges are enabled. The reopened attributes must again show a folder that is not a
    // reparse point, since the name could have changed in between.
    handle.reset();
    enableTakingBack();
    DWORD reopened = INVALID_FILE_ATTRIBUTES;
    OwnedHandle writable =
        openEntry(path, READ_CONTROL | WRITE_DAC | WRITE_OWNER | FILE_READ_ATTRIBUTES, reopened);
    if (!writable.valid() ||
        (reopened & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) !=
            FILE_ATTRIBUTE_DIRECTORY) {
        return {{}, refusedAsChangeable(path)};
    }
    const bool retaken = takeBack(writable.get(), kind);
    // The result is judged again through the same handle rather than trusting takeBack's success
    // alone.
    const std::optional<formats::FolderSecurity> after = securityOf(writable.get());
    if (!retaken || !after || !formats::folderIsSafe(*after, user)) {
        return {{},
                "La carpeta «" + folderText(path) +
                    "» la pueden modificar otros usuarios y no se pudo corregir; no se usa."};
    }
    return {folderText(path), {}};
}

} // namespace

// The first GetTokenInformation call, with no buffer, only learns the size; the second fills it.
// Any failure gives an empty string.
std::string runningUserSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return {};
    }
    std::string sid;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size > 0) {
        std::string buffer(size, '\0');
        if (GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
            sid = sidText(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
        }
    }
    CloseHandle(token);
    return sid;
}

bool runIsElevated() {
    // A run as the system account counts as elevated without looking at TokenElevation.
    if (runningUserSid() == formats::kSystemSid) {
        return true;
    }
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return false;
    }
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    const bool elevated =
        GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
        elevation.TokenIsElevated != 0;
    CloseHandle(token);
    return elevated;
}

// Returns ERROR_SUCCESS or CreateDirectoryW's error, so callers can tell ERROR_ALREADY_EXISTS
// apart. The descriptor is applied only to a newly made folder; an existing one keeps its own.
DWORD makeProtectedFolder(const std::wstring& path, FolderKind kind) {
    const Descriptor descriptor(formats::folderSecurityDescriptor(kind, runningUserSid()));
    if (descriptor.get() == nullptr) {
        return ERROR_INVALID_SECURITY_DESCR;
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.get(), FALSE};
    return CreateDirectoryW(path.c_str(), &attributes) ? ERROR_SUCCESS : GetLastError();
}

bool createProtectedFolder(const std::wstring& path, FolderKind kind) {
    return makeProtectedFolder(path, kind) == ERROR_SUCCESS;
}

PreparedFolder prepareProtectedFolder(const std::wstring& path, FolderKind kind, bool mayTakeBack) {
    const DWORD made = makeProtectedFolder(path, kind);
    if (made == ERROR_SUCCESS) {
        return {folderText(path), {}};
    }
    if (made != ERROR_ALREADY_EXISTS) {
        return {{}, "No se pudo crear la carpeta «" + folderText(path) + "»."};
    }
    // mayTakeBack acts as checkExisting's elevated flag, so only such callers may replace a link
    // or rewrite a folder's owner and list.
    return checkExisting(path, kind, mayTakeBack);
}

} // namespace quenvo::platform::win32

namespace quenvo::platform::win32 {

// Reads an entry's security without judging or changing it; nullopt when openEntry gives no handle
// or the read fails.
std::optional<formats::FolderSecurity> folderSecurity(const std::wstring& path) {
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    const OwnedHandle handle = openEntry(path, READ_CONTROL | FILE_READ_ATTRIBUTES, attributes);
    if (!handle.valid()) {
        return std::nullopt;
    }
    return securityOf(handle.get());
}

} // namespace quenvo::platform::win32
