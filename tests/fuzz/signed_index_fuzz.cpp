// Fuzzes the reading of a signed index and of the DER signature beside it. Whatever the
// bytes, the readers return or refuse; an index they accept writes back to one that reads
// the same.
#include "core/catalogue/signed_index.h"
#include "platform/formats/ecdsa_key.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    quenvo::formats::ecdsaDerToRaw(bytes);
    quenvo::formats::p256KeyFromPem(bytes);
    const auto index = quenvo::ParseSignedIndex(bytes);
    if (index) {
        const auto again = quenvo::ParseSignedIndex(quenvo::SignedIndexJson(*index));
        if (!again || again->Serial != index->Serial || again->ExpiresAt != index->ExpiresAt ||
            again->Files.size() != index->Files.size()) {
            std::abort();
        }
    }
    return 0;
}
