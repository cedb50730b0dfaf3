// Read-only access to the Windows registry: the operations the inventory and the desktop
// lookup rely on. On Windows they map onto the registry functions; elsewhere they read
// the Wine prefix's registry files. One reader serves one sequence of reads on one
// thread; a reader may keep what it has read until it is destroyed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quenvo::platform {

enum class RegistryRoot { CurrentUser, LocalMachine };

// 0: the process's own view (no view flag); 1: the 64-bit view (KEY_WOW64_64KEY).
enum class RegistryView { Default = 0, Wow64_64Key = 1 };

// Raised when a value read as text exists with a type other than text; the message names
// the value, e.g. "El valor del registro \"DisplayName\" no es de tipo texto".
class InvalidRegistryDataType : public std::runtime_error {
  public:
    explicit InvalidRegistryDataType(std::string_view valueName)
        : std::runtime_error("El valor del registro \"" + std::string(valueName) +
                             "\" no es de tipo texto") {}
};

class RegistryReader {
  public:
    virtual ~RegistryReader() = default;

    // Chooses the root that later opens start from; closes any open key.
    virtual void setRoot(RegistryRoot root) = 0;
    // Opens a key of the root read-only, closing the one open before. Backslashes
    // separate the names; empty names (a doubled or final backslash) are skipped. False
    // when the key does not exist or cannot be read; no key is open then.
    virtual bool openKeyReadOnly(std::string_view path, RegistryView view) = 0;
    // The names of the open key's direct sub-keys, in the registry's order.
    virtual std::vector<std::string> subKeyNames() = 0;
    // A text value of the open key (REG_SZ, or REG_EXPAND_SZ unexpanded) as UTF-8; the
    // empty text when the value or the open key is missing. Raises
    // InvalidRegistryDataType when the value has another type.
    virtual std::string readString(std::string_view valueName) = 0;
    // A REG_DWORD value of the open key; nothing when the value or the open key is missing,
    // or when the value has another type.
    virtual std::optional<std::uint32_t> readDword(std::string_view valueName) = 0;
    // A REG_MULTI_SZ value of the open key as UTF-8 texts, in order, without the empty text
    // that ends the list; nothing when the value or the open key is missing, or when the
    // value has another type.
    virtual std::optional<std::vector<std::string>> readMultiString(std::string_view valueName) = 0;
    virtual void closeKey() = 0;
};

// A reader of this machine's registry.
std::unique_ptr<RegistryReader> createRegistryReader();

} // namespace quenvo::platform
