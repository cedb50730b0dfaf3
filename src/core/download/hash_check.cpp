/*
 * Decides whether a finished download is kept. It looks the bare file name up in the hash list
 * and, only when the file is listed, compares the file's sum with the listed one. A list that does
 * not name the file refuses it only when the list is mandatory.
 */
#include "core/download/hash_check.h"

namespace quenvo {

std::string ListedName(std::string_view filePath) {
    const std::size_t slash = filePath.find_last_of("/\\");
    // Example: C:\dl\setup.exe and dl/setup.exe both give setup.exe; a path without separators
    // stays as it is.
    return std::string(slash == std::string_view::npos ? filePath : filePath.substr(slash + 1));
}

HashCheckOutcome CheckFileSum(std::string_view filePath, const Sha256List& list, bool mandatory,
                              const std::function<std::optional<std::string>()>& fileSum) {
    using Kind = HashCheckOutcome::Kind;
    const Sha256Listing listing = list.Find(ListedName(filePath));
    if (listing.Verdict == Sha256Listing::Kind::NotListed) {
        // A build that trusts catalogue keys installs only what the signed list vouches for.
        if (mandatory) {
            return {Kind::Refused, SumCheck::NotListed, {}, kNotInSignedListRefusal};
        }
        return {Kind::Kept, SumCheck::NotListed, {}, {}};
    }
    const std::optional<std::string> sum = fileSum();
    if (!sum) {
        // The default outcome: Unhashed and NotChecked, with nothing decided.
        return {};
    }
    if (listing.Verdict == Sha256Listing::Kind::Contradicted) {
        return {Kind::Refused,
                SumCheck::Refused,
                {},
                "La lista de sumas SHA-256 del catálogo se contradice para este archivo"};
    }
    if (*sum != listing.Sum) {
        return {Kind::Refused,
                SumCheck::Refused,
                {},
                "El archivo descargado no coincide con la suma SHA-256 del catálogo (esperada " +
                    listing.Sum.substr(0, 12) + "…, obtenida " + sum->substr(0, 12) + "…)"};
    }
    return {Kind::Kept, SumCheck::Matched, kSumVerifiedNote, {}};
}

} // namespace quenvo
