// The registry of the Wine prefix: HKEY_LOCAL_MACHINE is system.reg, HKEY_CURRENT_USER
// is user.reg. Each file is read once per reader, when a key of its root is first
// opened. Paths are taken literally, so both views see the same keys: the 32-bit
// branch is the Wow6432Node path itself.
#include "platform/formats/wine_registry.h"
#include "platform/registry.h"
#include "platform/wine_prefix.h"

#include <optional>

namespace quenvo::platform {

namespace {

// Keeps at most one open key at a time: open_ points into one of the two cached hives and key_
// names the key in it, and closeKey clears both.
class WinePrefixRegistryReader final : public RegistryReader {
  public:
    // Changing the root closes any open key, so later reads never mix one root's key with the
    // other root's hive.
    void setRoot(RegistryRoot root) override {
        closeKey();
        root_ = root;
    }

    // The view is ignored; a missing key leaves the reader with no key open, since closeKey ran
    // first.
    bool openKeyReadOnly(std::string_view path, RegistryView /*view*/) override {
        closeKey();
        const formats::WineRegistry& hive = hiveOfRoot();
        const formats::WineRegistry::KeyId key = hive.findKey(path);
        if (key == formats::WineRegistry::kNoKey) {
            return false;
        }
        open_ = &hive;
        key_ = key;
        return true;
    }

    std::vector<std::string> subKeyNames() override {
        return open_ != nullptr ? open_->subKeyNames(key_) : std::vector<std::string>{};
    }

    std::string readString(std::string_view valueName) override {
        if (open_ == nullptr) {
            return {};
        }
        const formats::WineRegistry::Value* value = open_->findValue(key_, valueName);
        if (value == nullptr) {
            return {};
        }
        // A value that exists but is not text throws rather than reading as empty, unlike
        // readDword and readMultiString, which give nothing on a type mismatch.
        if (!value->isText()) {
            throw InvalidRegistryDataType(valueName);
        }
        return value->Text;
    }

    std::optional<std::uint32_t> readDword(std::string_view valueName) override {
        const formats::WineRegistry::Value* value = findValue(valueName);
        if (value == nullptr || value->Type != formats::WineRegistry::kTypeDword) {
            return std::nullopt;
        }
        return value->Dword;
    }

    std::optional<std::vector<std::string>> readMultiString(std::string_view valueName) override {
        const formats::WineRegistry::Value* value = findValue(valueName);
        if (value == nullptr || value->Type != formats::WineRegistry::kTypeMultiText) {
            return std::nullopt;
        }
        return value->Texts;
    }

    void closeKey() override {
        open_ = nullptr;
        key_ = formats::WineRegistry::kNoKey;
    }

  private:
    const formats::WineRegistry::Value* findValue(std::string_view valueName) const {
        return open_ != nullptr ? open_->findValue(key_, valueName) : nullptr;
    }

    // Loads the root's hive on first use and caches it in machine_ or user_; open_ stays valid
    // because neither optional is reset afterwards.
    const formats::WineRegistry& hiveOfRoot() {
        std::optional<formats::WineRegistry>& hive =
            root_ == RegistryRoot::LocalMachine ? machine_ : user_;
        if (!hive) {
            const char* file = root_ == RegistryRoot::LocalMachine ? "/system.reg" : "/user.reg";
            hive = formats::WineRegistry::load(winePrefix() + file);
        }
        return *hive;
    }

    // Starts as CurrentUser, so a key opened before setRoot is looked up in user.reg.
    RegistryRoot root_ = RegistryRoot::CurrentUser;
    std::optional<formats::WineRegistry> machine_;
    std::optional<formats::WineRegistry> user_;
    // Null means no key is open; every read then gives empty or nothing.
    const formats::WineRegistry* open_ = nullptr;
    formats::WineRegistry::KeyId key_ = formats::WineRegistry::kNoKey;
};

} // namespace

// Each reader made here starts with no hive loaded and no key open.
std::unique_ptr<RegistryReader> createRegistryReader() {
    return std::make_unique<WinePrefixRegistryReader>();
}

} // namespace quenvo::platform
