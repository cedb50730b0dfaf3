// Whether a catalogue and its SHA-256 list are the ones the publisher signed: the index's
// signature by one of the trusted keys, its expiry, its serial against the highest this
// machine has accepted, and both files against the index. The keys are the caller's: the
// programs compile theirs in, tests bring their own.
#pragma once

#include "core/catalogue/signed_index.h"
#include "platform/formats/ecdsa_key.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quenvo {

using CatalogueKeys = std::vector<formats::EcP256PublicKey>;

// The four published files as they arrived; nothing for one that could not be had.
struct SignedCatalogueFiles {
    std::optional<std::string> Index;
    std::optional<std::string> Signature;
    std::optional<std::string> Catalogue;
    std::optional<std::string> Sums;
};

enum class CatalogueRefusal {
    None,
    NoSignature,  // the index or its signature is missing
    BadSignature, // no trusted key made the signature
    Unreadable,   // signed, but not an index this store reads
    Expired,      // the index's expiry has passed
    RolledBack,   // its serial is lower than one this machine has accepted
    CatalogueDiffers,
    SumsDiffer,
};

struct CatalogueTrustCheck {
    CatalogueRefusal Refusal = CatalogueRefusal::None;
    // The index, once its signature has verified.
    std::optional<SignedIndex> Index;

    bool accepted() const { return Refusal == CatalogueRefusal::None; }
};

// True when one of `keys` made `signature` over `index`'s bytes.
bool SignedByTrustedKey(std::string_view index, std::string_view signature,
                        const CatalogueKeys& keys);

// Checks in the order that tells the most: signature, then the index's form, expiry and
// serial, then the two files. `now` and `lowestSerial` are the caller's (the machine's
// clock; the lowest serial this machine still accepts, LowestAcceptedSerial).
CatalogueTrustCheck CheckSignedCatalogue(const SignedCatalogueFiles& files,
                                         const CatalogueKeys& keys, std::int64_t now,
                                         std::int64_t lowestSerial);

// What the user reads about a refusal, in Spanish; empty for None.
std::string CatalogueRefusalText(CatalogueRefusal refusal);

// The SHA-256 of `bytes`, as 64 lower-case hex digits.
std::string Sha256Hex(std::string_view bytes);

} // namespace quenvo
