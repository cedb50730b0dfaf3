// Wine's text registry files ("system.reg", "user.reg" of a prefix), read into memory.
//
// The format: a "WINE REGISTRY Version 2" first line, then sections "[Key\\Path] stamp"
// followed by their values ("Name"="text", @=... for the default value, str(2):"..."
// for expandable text, dword:, hex: and hex(N): with lines continued by a final
// backslash) and option lines starting with '#'. Names are escaped as C strings; text
// outside ASCII is written as \x with up to four hex digits (UTF-16 code units).
//
// The files are outside input: whatever cannot be read is left out the way Wine itself
// leaves it out (a value with malformed data is kept without data and without a type),
// and no input makes the reader crash, loop or take more than linear time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quenvo::formats {

class WineRegistry {
  public:
    using KeyId = std::uint32_t;
    static constexpr KeyId kNoKey = 0xFFFFFFFFu;
    static constexpr KeyId kRootKey = 0;

    // Registry value types, as numbered by Windows.
    static constexpr std::uint32_t kTypeNone = 0;
    static constexpr std::uint32_t kTypeText = 1;       // REG_SZ
    static constexpr std::uint32_t kTypeExpandText = 2; // REG_EXPAND_SZ
    static constexpr std::uint32_t kTypeBinary = 3;     // REG_BINARY
    static constexpr std::uint32_t kTypeDword = 4;      // REG_DWORD
    static constexpr std::uint32_t kTypeMultiText = 7;  // REG_MULTI_SZ

    struct Value {
        std::string Name;
        std::uint32_t Type = kTypeNone;
        // The text as UTF-8 for the two text types, up to its first NUL; empty otherwise.
        std::string Text;
        // The number of a REG_DWORD; 0 otherwise.
        std::uint32_t Dword = 0;
        // The texts of a REG_MULTI_SZ as UTF-8, up to the empty one that ends the list.
        std::vector<std::string> Texts;

        bool isText() const { return Type == kTypeText || Type == kTypeExpandText; }
        bool isDword() const { return Type == kTypeDword; }
    };

    WineRegistry();

    // A text that does not start with the format's first line gives an empty registry.
    static WineRegistry parse(std::string_view text);
    // The registry of a file; empty when the file cannot be read.
    static WineRegistry load(const std::string& path);

    // The key at a path of names separated by backslashes, compared without regard to
    // ASCII letter case; empty names are skipped, so the empty path is the root.
    KeyId findKey(std::string_view path) const;
    // The names of a key's direct sub-keys, in the order they first appear in the file.
    std::vector<std::string> subKeyNames(KeyId key) const;
    // A value of a key by name, without regard to ASCII letter case; when the file sets
    // a name twice, the later one counts. Null when missing.
    const Value* findValue(KeyId key, std::string_view name) const;

    std::size_t keyCount() const { return keys_.size(); }

  private:
    friend class WineRegistryParser;

    struct Key {
        std::string Name;
        std::vector<KeyId> Children;
        std::vector<Value> Values;
    };

    KeyId findChild(KeyId parent, std::string_view foldedName) const;
    KeyId findOrAddChild(KeyId parent, std::string_view name, std::string_view foldedName);
    static std::string indexKey(KeyId parent, std::string_view foldedName);

    std::vector<Key> keys_;
    // Parent id and folded name to child id: finding a key costs one look-up per name.
    std::unordered_map<std::string, KeyId> childIndex_;
};

// ASCII-only case folding of registry names: A to Z become a to z.
std::string foldRegistryName(std::string_view name);

} // namespace quenvo::formats
