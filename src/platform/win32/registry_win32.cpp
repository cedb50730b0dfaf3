/*
 * Reads the Windows registry through a RegistryReader that holds one root and at most one open key
 * at a time. setRoot picks the hive, openKeyReadOnly opens a key under it after dropping empty
 * names from the path, and the read methods work on that key until closeKey, another open, another
 * setRoot or destruction closes it. With no key open, every read gives an empty result instead of
 * failing. A text value of any type but plain or expandable string throws, while numbers and
 * string lists of the wrong type come back as nothing.
 */
#include "platform/registry.h"
#include "platform/win32/wide_text.h"

#include <windows.h>

#include <algorithm>

namespace quenvo::platform {

namespace {

// The key path with empty names dropped: "A\\B\" opens as "A\B".
std::wstring normalisedKeyPath(std::string_view path) {
    // Splits at each backslash and rejoins the non-empty pieces with one backslash: \Software\\X
    // gives the pieces "", "Software", "" and "X", so it opens as Software\X. An empty path, or
    // one made only of backslashes, gives an empty text.
    std::string joined;
    std::size_t start = 0;
    // The loop runs while start is at most the size so that the piece after the last backslash is
    // taken. find's npos is capped at the size, so start reaches at most size + 1 and the loop
    // ends.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('\\', start), path.size());
        if (end > start) {
            if (!joined.empty()) {
                joined.push_back('\\');
            }
            joined.append(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return win32::widen(joined);
}

class Win32RegistryReader final : public RegistryReader {
  public:
    ~Win32RegistryReader() override { closeKey(); }

    void setRoot(RegistryRoot root) override {
        // The open key belongs to the old hive, so it is closed before switching. Any root other
        // than CurrentUser means the local machine.
        closeKey();
        root_ = root == RegistryRoot::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    }

    bool openKeyReadOnly(std::string_view path, RegistryView view) override {
        // Any key opened before is closed first, so after a failed open no key is open and every
        // read gives an empty result.
        closeKey();
        // View 0 names no view: a 64-bit store then reads "WOW6432Node" paths literally,
        // which is the 32-bit programs' branch.
        const REGSAM access = KEY_READ | (view == RegistryView::Wow64_64Key ? KEY_WOW64_64KEY : 0);
        HKEY opened = nullptr;
        if (RegOpenKeyExW(root_, normalisedKeyPath(path).c_str(), 0, access, &opened) !=
            ERROR_SUCCESS) {
            // The reason RegOpenKeyExW gives for failing is not kept; key_ stays null.
            return false;
        }
        key_ = opened;
        return true;
    }

    // Lists the open key's direct subkey names by enumeration index. An error partway keeps the
    // names read so far.
    std::vector<std::string> subKeyNames() override {
        std::vector<std::string> names;
        if (key_ == nullptr) {
            return names;
        }
        // longest counts characters without the terminator, hence the + 1 below. A key with no
        // subkeys gets a one-character buffer, and the first enumeration ends the loop.
        DWORD longest = 0;
        if (RegQueryInfoKeyW(key_, nullptr, nullptr, nullptr, nullptr, &longest, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
            return names;
        }
        std::wstring buffer(static_cast<std::size_t>(longest) + 1, L'\0');
        DWORD index = 0;
        for (;;) {
            // length is reset on each turn because RegEnumKeyExW overwrites it with the name's
            // length, terminator excluded, and the name is cut to that length below.
            DWORD length = static_cast<DWORD>(buffer.size());
            const LSTATUS status = RegEnumKeyExW(key_, index, buffer.data(), &length, nullptr,
                                                 nullptr, nullptr, nullptr);
            if (status == ERROR_MORE_DATA) {
                // A longer name was added since the size was asked: grow and ask again.
                buffer.resize(buffer.size() * 2);
                continue;
            }
            // ERROR_NO_MORE_ITEMS past the last index ends the loop, and so does any other error.
            if (status != ERROR_SUCCESS) {
                break;
            }
            names.push_back(win32::narrow(std::wstring_view(buffer.data(), length)));
            ++index;
        }
        return names;
    }

    // An absent value, a failed query or no open key all give an empty text, the same as an empty
    // stored string. Only a value of another type throws.
    std::string readString(std::string_view valueName) override {
        if (key_ == nullptr) {
            return {};
        }
        const std::wstring name = win32::widen(valueName);
        DWORD type = 0;
        DWORD size = 0;
        // This first call passes no buffer, so it asks only for the type and the size in bytes.
        LSTATUS status = RegQueryValueExW(key_, name.c_str(), nullptr, &type, nullptr, &size);
        if (status != ERROR_SUCCESS) {
            return {};
        }
        if (type != REG_SZ && type != REG_EXPAND_SZ) {
            throw InvalidRegistryDataType(valueName);
        }
        std::wstring data;
        do {
            // One character is added beyond the size asked for. The loop repeats while the value
            // grows between calls. For a stored 6 bytes (a, b, NUL), the buffer holds 4 characters
            // and offers 8 bytes.
            data.assign(size / sizeof(wchar_t) + 1, L'\0');
            size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
            status = RegQueryValueExW(key_, name.c_str(), nullptr, &type,
                                      reinterpret_cast<BYTE*>(data.data()), &size);
        } while (status == ERROR_MORE_DATA);
        if (status != ERROR_SUCCESS) {
            return {};
        }
        // The type is checked again because the value may have been rewritten between the two
        // queries.
        if (type != REG_SZ && type != REG_EXPAND_SZ) {
            throw InvalidRegistryDataType(valueName);
        }
        // Stored text need not end with a terminator, and may carry several.
        data.resize(size / sizeof(wchar_t));
        // Continuing the example, 6 returned bytes resize to 3 characters and the trailing NUL is
        // dropped, giving "ab". An expandable string comes back with its references unexpanded.
        while (!data.empty() && data.back() == L'\0') {
            data.pop_back();
        }
        return win32::narrow(data);
    }

    // Only a 4-byte REG_DWORD counts. Any other type, size or failure gives nothing rather than
    // throwing.
    std::optional<std::uint32_t> readDword(std::string_view valueName) override {
        if (key_ == nullptr) {
            return std::nullopt;
        }
        DWORD type = 0;
        DWORD number = 0;
        DWORD size = sizeof(number);
        if (RegQueryValueExW(key_, win32::widen(valueName).c_str(), nullptr, &type,
                             reinterpret_cast<BYTE*>(&number), &size) != ERROR_SUCCESS ||
            type != REG_DWORD || size != sizeof(number)) {
            return std::nullopt;
        }
        return static_cast<std::uint32_t>(number);
    }

    // Unlike readString, a value of the wrong type gives nothing instead of throwing.
    std::optional<std::vector<std::string>> readMultiString(std::string_view valueName) override {
        if (key_ == nullptr) {
            return std::nullopt;
        }
        const std::wstring name = win32::widen(valueName);
        DWORD type = 0;
        DWORD size = 0;
        LSTATUS status = RegQueryValueExW(key_, name.c_str(), nullptr, &type, nullptr, &size);
        if (status != ERROR_SUCCESS || type != REG_MULTI_SZ) {
            return std::nullopt;
        }
        std::wstring data;
        do {
            data.assign(size / sizeof(wchar_t) + 1, L'\0');
            size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
            status = RegQueryValueExW(key_, name.c_str(), nullptr, &type,
                                      reinterpret_cast<BYTE*>(data.data()), &size);
        } while (status == ERROR_MORE_DATA);
        if (status != ERROR_SUCCESS || type != REG_MULTI_SZ) {
            return std::nullopt;
        }
        // Each text ends with a NUL and an empty one ends the list; stored data may lack
        // either terminator.
        data.resize(size / sizeof(wchar_t));
        std::vector<std::string> texts;
        std::size_t start = 0;
        // For a, NUL, b, c, NUL, NUL the loop takes "a" and "bc", then stops at the empty text.
        // Without the final NUL, find gives npos, capped at the size, so the last text is still
        // taken. Texts after an empty one are never read.
        while (start < data.size()) {
            const std::size_t end = std::min(data.find(L'\0', start), data.size());
            if (end == start) {
                break;
            }
            texts.push_back(win32::narrow(std::wstring_view(data).substr(start, end - start)));
            start = end + 1;
        }
        return texts;
    }

    // A second call finds key_ null and does nothing; after any call, every read gives an empty
    // result until a key is opened again.
    void closeKey() override {
        if (key_ != nullptr) {
            RegCloseKey(key_);
            key_ = nullptr;
        }
    }

  private:
    // The hive used until setRoot is called.
    HKEY root_ = HKEY_CURRENT_USER;
    // Null whenever no key is open; each read checks it first.
    HKEY key_ = nullptr;
};

} // namespace

// Each call gives a new reader on the current user's hive with no key open.
std::unique_ptr<RegistryReader> createRegistryReader() {
    return std::make_unique<Win32RegistryReader>();
}

} // namespace quenvo::platform
