/*
 * Decides whether a downloaded catalogue set can be trusted and words any refusal.
 * CheckSignedCatalogue stops at the first failing check. Both signed files must be present and the
 * index must carry an ECDSA P-256 signature by a trusted key; then the index must parse, be
 * unexpired and have a serial not below the floor. Last, the catalogue and the SHA-256 list must
 * each match the size and digest the index records under their names. The result keeps the parsed
 * index once parsing succeeds, even when a later check refuses.
 */
#include "core/catalogue/catalogue_trust.h"

#include "platform/sha256.h"
#include "platform/signature.h"

namespace quenvo {

namespace {

// False for a missing file, a name absent from the index, a size mismatch or a digest mismatch.
// The size is compared first, so the hash is computed only when the sizes agree. The digest is a
// plain string compare, so the index must hold the lower-case hex that Sha256Hex gives.
bool matches(const std::optional<std::string>& bytes, const SignedIndex& index, const char* name) {
    const auto found = index.Files.find(name);
    return bytes && found != index.Files.end() &&
           static_cast<std::int64_t>(bytes->size()) == found->second.Size &&
           Sha256Hex(*bytes) == found->second.Sha256;
}

} // namespace

std::string Sha256Hex(std::string_view bytes) {
    platform::Sha256 hash;
    hash.update(bytes.data(), bytes.size());
    return hash.finishHex();
}

bool SignedByTrustedKey(std::string_view index, std::string_view signature,
                        const CatalogueKeys& keys) {
    // One key is enough; an empty key list verifies nothing.
    for (const formats::EcP256PublicKey& key : keys) {
        if (platform::verifyEcdsaP256Sha256(index, signature, key)) {
            return true;
        }
    }
    return false;
}

CatalogueTrustCheck CheckSignedCatalogue(const SignedCatalogueFiles& files,
                                         const CatalogueKeys& keys, std::int64_t now,
                                         std::int64_t lowestSerial) {
    CatalogueTrustCheck check;
    if (!files.Index || !files.Signature) {
        check.Refusal = CatalogueRefusal::NoSignature;
        return check;
    }
    if (!SignedByTrustedKey(*files.Index, *files.Signature, keys)) {
        check.Refusal = CatalogueRefusal::BadSignature;
        return check;
    }
    check.Index = ParseSignedIndex(*files.Index);
    if (!check.Index) {
        check.Refusal = CatalogueRefusal::Unreadable;
    } else if (now >= check.Index->ExpiresAt) {
        check.Refusal = CatalogueRefusal::Expired;
    } else if (check.Index->Serial < lowestSerial) {
        check.Refusal = CatalogueRefusal::RolledBack;
    } else if (!matches(files.Catalogue, *check.Index, kCatalogueFileName)) {
        check.Refusal = CatalogueRefusal::CatalogueDiffers;
    } else if (!matches(files.Sums, *check.Index, kSha256ListFileName)) {
        check.Refusal = CatalogueRefusal::SumsDiffer;
    }
    return check;
}

std::string CatalogueRefusalText(CatalogueRefusal refusal) {
    switch (refusal) {
    case CatalogueRefusal::None:
        return {};
    case CatalogueRefusal::NoSignature:
        return "El catálogo no está firmado: falta su índice firmado o la firma";
    case CatalogueRefusal::BadSignature:
        return "La firma del catálogo no es válida";
    case CatalogueRefusal::Unreadable:
        return "El índice firmado del catálogo no se puede leer";
    case CatalogueRefusal::Expired:
        return "El catálogo firmado ha caducado";
    case CatalogueRefusal::RolledBack:
        return "El catálogo firmado es más antiguo que el que ya se aceptó en este equipo";
    case CatalogueRefusal::CatalogueDiffers:
        return "El catálogo no coincide con su índice firmado";
    case CatalogueRefusal::SumsDiffer:
        return "La lista de sumas SHA-256 no coincide con el índice firmado del catálogo";
    }
    // Reached only for a value outside the named enumerators.
    return {};
}

} // namespace quenvo
