// The signed index published beside the catalogue ("bdzal12.meta"): which catalogue and
// SHA-256 list the publisher vouches for (their sizes and sums), a serial that only grows,
// and the instant after which the index is no longer believed. Its detached signature
// ("bdzal12.meta.sig") covers the index's bytes exactly as published.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quenvo {

inline constexpr const char* kSignedIndexFormat = "quenvo-index";
inline constexpr int kSignedIndexFormatVersion = 1;
inline constexpr const char* kCatalogueFileName = "bdzal12.json";
inline constexpr const char* kSha256ListFileName = "bdzal12.sha256";
inline constexpr const char* kSignedIndexFileName = "bdzal12.meta";
inline constexpr const char* kSignedIndexSignatureFileName = "bdzal12.meta.sig";

struct IndexedFile {
    std::int64_t Size = 0;
    // 64 lower-case hex digits.
    std::string Sha256;
};

struct SignedIndex {
    std::int64_t Serial = 0;
    // Seconds since 1970-01-01T00:00:00Z.
    std::int64_t ExpiresAt = 0;
    // By file name; a readable index names the catalogue and the list, and may name more.
    std::map<std::string, IndexedFile, std::less<>> Files;
};

// Reads an index. Nothing when the text is not JSON, names another format or version, or
// lacks a member or gives it in another form: "serial" a whole number from 0, "expires"
// an RFC 3339 instant in UTC ("2027-01-31T23:59:59Z"), "files" an object whose members are
// objects with "size" (a whole number from 0) and "sha256" (64 hex digits), naming at least
// the catalogue and the list. A member given twice makes the index unreadable; members
// this version does not know are ignored.
std::optional<SignedIndex> ParseSignedIndex(std::string_view text);

// The index as the publisher's tool writes it.
std::string SignedIndexJson(const SignedIndex& index);

// "YYYY-MM-DDTHH:MM:SSZ" (upper-case T and Z, no fraction, no other offset) as seconds
// since 1970; nothing for any other text or an impossible date.
std::optional<std::int64_t> ParseUtcInstant(std::string_view text);
std::string FormatUtcInstant(std::int64_t secondsSince1970);

} // namespace quenvo
