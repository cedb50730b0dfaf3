/*
 * Reads a published list of SHA-256 sums into a name-to-sum map and resolves the addresses of
 * files published beside a catalogue. Parse walks the text line by line, checks each line's form,
 * lower-cases the digits and unescapes the name, then hands each pair to add. add records a name
 * whose lines disagree in a separate set, which Find consults before the map. The address helpers
 * let libcurl resolve a file name against the catalogue's address.
 */
#include "core/download/sha256_list.h"

#include <curl/curl.h>
#include <memory>
#include <optional>

namespace quenvo {

namespace {

// The length of a SHA-256 sum in hex, and so also the index of the first separator in a line.
constexpr std::size_t kDigits = 64;

// Folds A–F to lower case, so a stored sum always compares equal to a lower-case digest of the
// same bytes. Any character that is not a hex digit rejects the whole sum.
std::optional<std::string> checkedLowerHex(std::string_view text) {
    std::string sum(text);
    for (char& c : sum) {
        if (c >= 'A' && c <= 'F') {
            c = static_cast<char>(c - 'A' + 'a');
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return std::nullopt;
        }
    }
    return sum;
}

// The name of an escaped line: "\\" is a backslash and "\n" a line break; any other
// escape makes the line unreadable.
std::optional<std::string> unescape(std::string_view name) {
    std::string result;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] != '\\') {
            result += name[i];
            continue;
        }
        // A lone backslash at the end of the name has nothing to escape.
        if (i + 1 == name.size()) {
            return std::nullopt;
        }
        const char next = name[++i];
        if (next == '\\') {
            result += '\\';
        } else if (next == 'n') {
            result += '\n';
        } else {
            return std::nullopt;
        }
    }
    return result;
}

// Deleters that let unique_ptr release libcurl's URL handle and the strings it returns.
struct UrlCleanup {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextCleanup {
    void operator()(char* text) const { curl_free(text); }
};

} // namespace

Sha256List Sha256List::Parse(std::string_view text) {
    Sha256List list;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line with no line break is taken whole, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        const bool escaped = line.starts_with('\\');
        if (escaped) {
            line.remove_prefix(1);
        }
        // The shortest accepted line is 67 characters: 64 digits, a space, a space or '*', and a
        // name of at least one character.
        if (line.size() < kDigits + 3 || line[kDigits] != ' ' ||
            (line[kDigits + 1] != ' ' && line[kDigits + 1] != '*')) {
            continue;
        }
        std::optional<std::string> sum = checkedLowerHex(line.substr(0, kDigits));
        std::optional<std::string> name =
            escaped ? unescape(line.substr(kDigits + 2)) : std::string(line.substr(kDigits + 2));
        if (sum && name) {
            list.add(std::move(*name), std::move(*sum));
        }
    }
    return list;
}

void Sha256List::add(std::string name, std::string sum) {
    // The first sum stays in the map. A repeat with the same sum is harmless; a repeat with a
    // different sum marks the name.
    const auto [found, added] = sums_.try_emplace(std::move(name), sum);
    if (!added && found->second != sum) {
        contradicted_.insert(found->first);
    }
}

Sha256Listing Sha256List::Find(std::string_view fileName) const {
    // This is checked before the map, so a contradicted name never reads as Listed.
    if (contradicted_.find(fileName) != contradicted_.end()) {
        return {Sha256Listing::Kind::Contradicted, {}};
    }
    const auto found = sums_.find(fileName);
    if (found == sums_.end()) {
        return {};
    }
    return {Sha256Listing::Kind::Listed, found->second};
}

std::string CatalogueSiblingUrl(const std::string& catalogueUrl, const std::string& name) {
    const std::unique_ptr<CURLU, UrlCleanup> url(curl_url());
    // A second address set on a handle that holds one is resolved against it, as a
    // relative link in a page would be.
    if (!url || catalogueUrl.empty() ||
        curl_url_set(url.get(), CURLUPART_URL, catalogueUrl.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_URL, name.c_str(), 0) != CURLUE_OK) {
        return {};
    }
    char* text = nullptr;
    if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK) {
        return {};
    }
    // The std::string returned from the function is built from text before owned frees it at the
    // end of the scope.
    const std::unique_ptr<char, TextCleanup> owned(text);
    return text;
}

std::string Sha256ListUrl(const std::string& catalogueUrl) {
    return CatalogueSiblingUrl(catalogueUrl, "bdzal12.sha256");
}

} // namespace quenvo
