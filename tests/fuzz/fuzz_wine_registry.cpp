// Feeds arbitrary bytes to the Wine registry file reader and walks whatever it made.
#include "platform/formats/wine_registry.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const quenvo::formats::WineRegistry registry = quenvo::formats::WineRegistry::parse(text);
    // Every key the reader made must be reachable by the names it reports.
    std::size_t visited = 0;
    const auto walk = [&](auto&& self, const std::string& path, int depth) -> void {
        const quenvo::formats::WineRegistry::KeyId key = registry.findKey(path);
        if (key == quenvo::formats::WineRegistry::kNoKey) {
            __builtin_trap();
        }
        ++visited;
        for (const char* name : {"", "DisplayName", "v", "Desktop"}) {
            if (const auto* value = registry.findValue(key, name)) {
                if (!value->isText() && !value->Text.empty()) {
                    __builtin_trap();
                }
            }
        }
        if (depth > 64) {
            return;
        }
        for (const std::string& name : registry.subKeyNames(key)) {
            self(self, path + "\\" + name, depth + 1);
        }
    };
    walk(walk, "", 0);
    if (visited > registry.keyCount()) {
        __builtin_trap();
    }
    return 0;
}
