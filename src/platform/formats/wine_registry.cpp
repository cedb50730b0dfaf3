/*
 * Turns Wine's text registry files into a WineRegistry. load reads the whole file into memory, and
 * parse reserves table space and runs WineRegistryParser, which walks the text line by line once
 * the header line matches. Each section line opens a key path through findOrAddChild, reusing the
 * part it shares with the previous section, which is kept in chain_. Value lines under an open
 * section are decoded by parseEscaped, parseDword and parseHex into Value entries appended to that
 * key. keys_ holds one entry per key, indexed by KeyId, and childIndex_ maps a parent id plus a
 * case-folded name to the child, for findKey and findChild.
 */
#include "platform/formats/wine_registry.h"

#include "platform/formats/ascii_text.h"

#include <algorithm>
#include <fstream>
#include <optional>

namespace quenvo::formats {

namespace {

// The first line must equal this exactly once nextLine has dropped a trailing carriage return;
// otherwise run loads nothing.
constexpr std::string_view kHeader = "WINE REGISTRY Version 2";

// The same six characters as std::isspace in the C locale, without any dependence on the current
// locale.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// -1 marks a non-hex character, so callers test for >= 0 before using the value; 'B' gives 11.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

void skipSpaces(std::string_view& text) {
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
}

// Chooses 1 to 4 bytes by range. U+00E9 gives 0xC3 (0xC0|0x03) and then 0xA9 (0x80|0x29).
void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// Turns UTF-16 code units into UTF-8, pairing surrogates; a lone surrogate becomes the
// replacement character.
class Utf16ToUtf8 {
  public:
    explicit Utf16ToUtf8(std::string& out) : out_(out) {}
    void unit(char16_t u) {
        // A high surrogate waits for its low half, and an earlier unpaired one is first written
        // out as U+FFFD.
        if (u >= 0xD800 && u <= 0xDBFF) {
            flush();
            high_ = u;
            return;
        }
        if (u >= 0xDC00 && u <= 0xDFFF) {
            if (high_ != 0) {
                // Example: 0xD83D then 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                appendUtf8(out_, 0x10000 + ((static_cast<char32_t>(high_) - 0xD800) << 10) +
                                     (static_cast<char32_t>(u) - 0xDC00));
                high_ = 0;
            } else {
                appendUtf8(out_, 0xFFFD);
            }
            return;
        }
        flush();
        appendUtf8(out_, u);
    }
    // A byte of the file taken as it is: files written by hand may hold UTF-8.
    void byte(char b) {
        // Flushing first keeps a pending unpaired high surrogate ahead of this byte in the output.
        flush();
        out_.push_back(b);
    }
    // Must run at the end of a text, or a pending high surrogate would be lost. parseEscaped and
    // parseHex both call it before using the output.
    void flush() {
        if (high_ != 0) {
            appendUtf8(out_, 0xFFFD);
            high_ = 0;
        }
    }

  private:
    std::string& out_;
    // The pending high surrogate, or 0 for none; a high surrogate is never 0, so the two cannot be
    // mixed up.
    char16_t high_ = 0;
};

// Reads an escaped string up to `end`, which is consumed. Nothing when the line ends
// first.
std::optional<std::string> parseEscaped(std::string_view& text, char end) {
    std::string out;
    Utf16ToUtf8 writer(out);
    std::size_t i = 0;
    // Only an unescaped `end` stops the scan, so an escaped quote or bracket stays part of the
    // text.
    while (i < text.size() && text[i] != end) {
        const char c = text[i];
        if (c != '\\') {
            writer.byte(c);
            ++i;
            continue;
        }
        ++i;
        // A backslash as the last character leaves nothing to escape, so the text is unfinished.
        if (i >= text.size()) {
            return std::nullopt;
        }
        const char e = text[i++];
        switch (e) {
        case 'a':
            writer.unit(u'\a');
            break;
        case 'b':
            writer.unit(u'\b');
            break;
        case 'e':
            writer.unit(0x1B);
            break;
        case 'f':
            writer.unit(u'\f');
            break;
        case 'n':
            writer.unit(u'\n');
            break;
        case 'r':
            writer.unit(u'\r');
            break;
        case 't':
            writer.unit(u'\t');
            break;
        case 'v':
            writer.unit(u'\v');
            break;
        case 'x': {
            int digits = 0;
            unsigned value = 0;
            // At most four hex digits form one UTF-16 unit: "\x41Z" gives 'A' and then 'Z'. With
            // no digits, the escape stands for the letter x.
            while (digits < 4 && i < text.size() && hexValue(text[i]) >= 0) {
                value = value * 16 + static_cast<unsigned>(hexValue(text[i]));
                ++i;
                ++digits;
            }
            writer.unit(digits == 0 ? u'x' : static_cast<char16_t>(value));
            break;
        }
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7': {
            // Up to three octal digits form one unit: "\101" gives 65, 'A', and "\400" gives 256,
            // still a single unit.
            unsigned value = static_cast<unsigned>(e - '0');
            for (int digits = 1; digits < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7';
                 ++digits) {
                value = value * 8 + static_cast<unsigned>(text[i] - '0');
                ++i;
            }
            writer.unit(static_cast<char16_t>(value));
            break;
        }
        default:
            // Any other escaped character, such as a backslash or a quote, stands for itself.
            writer.byte(e);
            break;
        }
    }
    // Reaching the line's end without finding `end` means the text is unfinished.
    if (i >= text.size()) {
        return std::nullopt;
    }
    writer.flush();
    // Consumes the text and its closing `end`, so the caller continues right after them.
    text.remove_prefix(i + 1);
    return out;
}

std::string upToNul(std::string text) {
    // Single-text values keep only what comes before the first NUL: "ab\0c" gives "ab".
    if (const auto nul = text.find('\0'); nul != std::string::npos) {
        text.resize(nul);
    }
    return text;
}

// The texts of a REG_MULTI_SZ, each ended by a NUL, up to the empty one that ends the list.
std::vector<std::string> splitMultiText(std::string_view text) {
    std::vector<std::string> texts;
    while (!text.empty()) {
        // min turns npos into the size, so a last text that has no NUL is still taken.
        const std::size_t nul = std::min(text.find('\0'), text.size());
        // An empty text ends the list and drops whatever follows: "a\0b\0\0c" gives {"a", "b"}.
        if (nul == 0) {
            break;
        }
        texts.emplace_back(text.substr(0, nul));
        text.remove_prefix(std::min(nul + 1, text.size()));
    }
    return texts;
}

// The eight hex digits (or fewer) of "dword:"; nothing when there are none, or more.
std::optional<std::uint32_t> parseDword(std::string_view digits) {
    std::uint32_t number = 0;
    int count = 0;
    while (!digits.empty() && hexValue(digits.front()) >= 0) {
        // A ninth digit would overflow 32 bits, so it fails instead of wrapping.
        if (++count > 8) {
            return std::nullopt;
        }
        number = number * 16 + static_cast<std::uint32_t>(hexValue(digits.front()));
        digits.remove_prefix(1);
    }
    skipSpaces(digits);
    // Spaces may follow the digits, but nothing else may: "1f " gives 31, while "1fz" or "" gives
    // nothing.
    if (count == 0 || !digits.empty()) {
        return std::nullopt;
    }
    return number;
}

} // namespace

// Lowers only ASCII A to Z and leaves every byte of UTF-8 sequences alone, so non-ASCII letters
// that differ in case stay different names.
std::string foldRegistryName(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return folded;
}

// One pass over the lines of a file.
class WineRegistryParser {
  public:
    // Keeps a view into `text`, which must outlive the parser. position_ only advances, so a
    // second run finds nothing more.
    WineRegistryParser(WineRegistry& registry, std::string_view text)
        : registry_(registry), text_(text) {}

    void run() {
        std::string_view line;
        if (!nextLine(line) || line != kHeader) {
            return;
        }
        while (nextLine(line)) {
            skipSpaces(line);
            if (line.empty()) {
                continue;
            }
            switch (line.front()) {
            case '[':
                line.remove_prefix(1);
                // A section that fails to parse sets current_ to kNoKey, so its values are skipped
                // until the next valid section.
                current_ = openSection(line);
                break;
            case '@':
            case '"':
                // Values before any section, or under a bad section line, have no key to join.
                if (current_ != WineRegistry::kNoKey) {
                    loadValue(line);
                }
                break;
            default:
                // Options ('#'), comments (';') and anything unknown are not needed.
                break;
            }
        }
    }

  private:
    // The next line without its end; a NUL ends a line's content as it does for Wine.
    bool nextLine(std::string_view& line) {
        if (position_ >= text_.size()) {
            return false;
        }
        const std::size_t end = text_.find('\n', position_);
        const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
        line = text_.substr(position_, stop - position_);
        // stop + 1 skips the newline. After a last line without one it passes the end, which the
        // check above then reports as done.
        position_ = stop + 1;
        if (const auto nul = line.find('\0'); nul != std::string_view::npos) {
            line = line.substr(0, nul);
        }
        // CRLF files leave '\r' at the end of each line; dropping it lets the header and the
        // values compare as they do in LF files.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        return true;
    }

    WineRegistry::KeyId openSection(std::string_view line) {
        const std::optional<std::string> path = parseEscaped(line, ']');
        if (!path) {
            return WineRegistry::kNoKey;
        }
        // Files list keys sorted, so a section shares most of its path with the one
        // before: the names in common are not looked up again.
        std::size_t depth = 0;
        WineRegistry::KeyId key = WineRegistry::kRootKey;
        std::size_t start = 0;
        // <= lets the name after the last backslash be read. Empty names from doubled, leading or
        // trailing backslashes are skipped.
        while (start <= path->size()) {
            std::size_t stop = path->find('\\', start);
            if (stop == std::string::npos) {
                stop = path->size();
            }
            const std::string_view name = std::string_view(*path).substr(start, stop - start);
            start = stop + 1;
            if (name.empty()) {
                continue;
            }
            std::string folded = foldRegistryName(name);
            // After "A\B\C", the section "A\B\D" takes A and B from chain_ at depths 0 and 1 and
            // looks up only D. chain_ is first cut back to depth 2, so it then holds the new path.
            if (depth < chain_.size() && chain_[depth].first == folded) {
                key = chain_[depth].second;
            } else {
                chain_.resize(depth);
                // `name` keeps its spelling for subKeyNames, while `folded` is the lookup key, so
                // a later "a\b" reaches the same key.
                key = registry_.findOrAddChild(key, name, folded);
                chain_.emplace_back(std::move(folded), key);
            }
            ++depth;
        }
        // Drops entries deeper than this path: after "A\B\C", the section "A" leaves one entry.
        chain_.resize(depth);
        return key;
    }

    void loadValue(std::string_view line) {
        std::string name;
        // '@' is the key's default value, which is stored with an empty name.
        if (line.front() == '@') {
            line.remove_prefix(1);
        } else {
            line.remove_prefix(1);
            std::optional<std::string> parsed = parseEscaped(line, '"');
            if (!parsed) {
                return;
            }
            name = std::move(*parsed);
        }
        skipSpaces(line);
        // A line without '=' after its name adds no value at all.
        if (line.empty() || line.front() != '=') {
            return;
        }
        line.remove_prefix(1);
        skipSpaces(line);

        WineRegistry::Value value;
        value.Name = std::move(name);
        // A value whose data cannot be read is still there, without a type and data.
        if (!parseData(line, value)) {
            value.Type = WineRegistry::kTypeNone;
            value.Text.clear();
            value.Dword = 0;
            value.Texts.clear();
        }
        // Values are appended in file order even when a name repeats, and findValue searches from
        // the back, so the last one wins.
        registry_.keys_[current_].Values.push_back(std::move(value));
    }

    bool parseData(std::string_view line, WineRegistry::Value& value) {
        struct Tag {
            std::string_view Text;
            std::uint32_t Type;
        };
        static constexpr Tag kStringTags[] = {
            {"\"", WineRegistry::kTypeText},
            {"str:\"", WineRegistry::kTypeText},
            {"str(2):\"", WineRegistry::kTypeExpandText},
            {"str(7):\"", WineRegistry::kTypeMultiText},
        };
        for (const Tag& tag : kStringTags) {
            if (line.starts_with(tag.Text)) {
                line.remove_prefix(tag.Text.size());
                std::optional<std::string> text = parseEscaped(line, '"');
                if (!text) {
                    return false;
                }
                value.Type = tag.Type;
                // Types for which isText holds keep the text up to its first NUL. The other tag
                // type here, multi text, is split at its NULs.
                if (value.isText()) {
                    value.Text = upToNul(std::move(*text));
                } else {
                    value.Texts = splitMultiText(*text);
                }
                return true;
            }
        }
        if (line.starts_with("dword:")) {
            line.remove_prefix(6);
            value.Type = WineRegistry::kTypeDword;
            // The type is set even when the digits fail; loadValue then resets it to kTypeNone.
            const std::optional<std::uint32_t> number = parseDword(line);
            value.Dword = number.value_or(0);
            return number.has_value();
        }
        if (line.starts_with("hex:")) {
            line.remove_prefix(4);
            value.Type = WineRegistry::kTypeBinary;
            return parseHex(line, value);
        }
        if (line.starts_with("hex(")) {
            line.remove_prefix(4);
            std::uint64_t type = 0;
            // "hex(7):" gives type 7. The value is clamped at 0xFFFFFFFF as digits arrive, so a
            // long run of digits cannot overflow the 64-bit accumulator.
            while (!line.empty() && hexValue(line.front()) >= 0) {
                type = type * 16 + static_cast<std::uint64_t>(hexValue(line.front()));
                if (type > 0xFFFFFFFFu) {
                    type = 0xFFFFFFFFu;
                }
                line.remove_prefix(1);
            }
            // The type number must be followed directly by "):".
            if (!line.starts_with("):")) {
                return false;
            }
            line.remove_prefix(2);
            value.Type = static_cast<std::uint32_t>(type);
            return parseHex(line, value);
        }
        return false;
    }

    // Bytes as hex pairs separated by commas, continued on the next line after a final
    // backslash. Text types written this way (text without its final NUL) are UTF-16.
    bool parseHex(std::string_view line, WineRegistry::Value& value) {
        // Only the types converted below keep their bytes. For any other type, binary included,
        // the pairs are checked and then dropped.
        const bool keep = value.isText() || value.Type == WineRegistry::kTypeMultiText ||
                          value.Type == WineRegistry::kTypeDword;
        std::string bytes;
        for (;;) {
            while (!line.empty() && hexValue(line.front()) >= 0) {
                unsigned byte = 0;
                // Digits are read until a non-digit appears, so "1f" is one byte while "100" fails
                // for exceeding 0xFF.
                while (!line.empty() && hexValue(line.front()) >= 0) {
                    byte = byte * 16 + static_cast<unsigned>(hexValue(line.front()));
                    if (byte > 0xFF) {
                        return false;
                    }
                    line.remove_prefix(1);
                }
                if (keep) {
                    bytes.push_back(static_cast<char>(byte));
                }
                skipSpaces(line);
                if (!line.empty() && line.front() == ',') {
                    line.remove_prefix(1);
                }
                skipSpaces(line);
            }
            skipSpaces(line);
            if (line.empty()) {
                break;
            }
            // A final backslash continues on the next file line. Taking that line here keeps run
            // from treating it as a line of its own; anything else left over fails.
            if (line.front() != '\\' || !nextLine(line)) {
                return false;
            }
            skipSpaces(line);
        }
        if (value.Type == WineRegistry::kTypeDword) {
            // Little-endian, as Windows stores it; any other length is not a number.
            if (bytes.size() != 4) {
                return false;
            }
            // Builds the number from the last byte down: bytes 78 56 34 12 give 0x12345678.
            for (std::size_t i = 4; i-- > 0;) {
                value.Dword = (value.Dword << 8) | static_cast<unsigned char>(bytes[i]);
            }
            return true;
        }
        if (keep) {
            const bool multi = value.Type == WineRegistry::kTypeMultiText;
            std::string text;
            Utf16ToUtf8 writer(text);
            // Each pair of bytes is one unit, low byte first; an odd final byte is ignored.
            for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
                const auto unit = static_cast<char16_t>(
                    static_cast<unsigned char>(bytes[i]) |
                    (static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8));
                // Single texts stop at their first NUL unit. Multi texts keep their NULs so
                // splitMultiText can find where each text ends.
                if (unit == 0 && !multi) {
                    break;
                }
                writer.unit(unit);
            }
            writer.flush();
            if (multi) {
                value.Texts = splitMultiText(text);
            } else {
                value.Text = std::move(text);
            }
        }
        return true;
    }

    WineRegistry& registry_;
    std::string_view text_;
    std::size_t position_ = 0;
    WineRegistry::KeyId current_ = WineRegistry::kNoKey;
    std::vector<std::pair<std::string, WineRegistry::KeyId>> chain_;
};

WineRegistry::WineRegistry() {
    // keys_ starts with this one unnamed key, so the first child added gets id 1, because
    // findOrAddChild uses keys_.size() as the new id.
    keys_.emplace_back();
}

WineRegistry WineRegistry::parse(std::string_view text) {
    WineRegistry registry;
    // Room for one key per section line, so that the tables grow once.
    std::size_t sections = 0;
    // Counts '[' right after a newline. The file's first line is the header, so it never needs
    // counting.
    for (std::size_t at = text.find("\n["); at != std::string_view::npos;
         at = text.find("\n[", at + 2)) {
        ++sections;
    }
    // A real section line with its time stamp takes far more than 32 bytes; the bound keeps
    // a file of bare brackets from reserving more memory than its own size warrants.
    sections = std::min(sections, text.size() / 32) + 16;
    // A 3200-byte file with 500 section lines reserves min(500, 100) + 16 = 116 entries.
    registry.keys_.reserve(sections);
    registry.childIndex_.reserve(sections);
    WineRegistryParser(registry, text).run();
    return registry;
}

WineRegistry WineRegistry::load(const std::string& path) {
    std::string text;
    // A missing or unreadable file, a read error or an exception all give an empty registry rather
    // than an error.
    try {
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            return WineRegistry();
        }
        // Read in large blocks: the file may be tens of megabytes.
        std::string block(1 << 20, '\0');
        // read fails on the last partial block, but gcount still reports the bytes it got, so ||
        // keeps them. The loop ends once a read gets nothing.
        while (file.read(block.data(), static_cast<std::streamsize>(block.size())) ||
               file.gcount() > 0) {
            text.append(block.data(), static_cast<std::size_t>(file.gcount()));
        }
        // A short last read sets only eof and fail, while bad marks a real read error.
        if (file.bad()) {
            return WineRegistry();
        }
    } catch (const std::exception&) {
        // A folder in the file's place, or a read error.
        return WineRegistry();
    }
    return parse(text);
}

std::string WineRegistry::indexKey(KeyId parent, std::string_view foldedName) {
    // Puts the parent id's bytes, lowest first, ahead of the name, so equal names under different
    // parents give different keys. With a four-byte KeyId, parent 1 and "x" give 01 00 00 00 'x'.
    std::string key(sizeof(KeyId) + foldedName.size(), '\0');
    for (std::size_t i = 0; i < sizeof(KeyId); ++i) {
        key[i] = static_cast<char>((parent >> (8 * i)) & 0xFF);
    }
    key.replace(sizeof(KeyId), foldedName.size(), foldedName);
    return key;
}

WineRegistry::KeyId WineRegistry::findChild(KeyId parent, std::string_view foldedName) const {
    const auto found = childIndex_.find(indexKey(parent, foldedName));
    return found == childIndex_.end() ? kNoKey : found->second;
}

WineRegistry::KeyId WineRegistry::findOrAddChild(KeyId parent, std::string_view name,
                                                 std::string_view foldedName) {
    // try_emplace stores keys_.size() only when the pair is new, which is the index the key about
    // to be added receives. An existing child returns its stored id unchanged.
    const auto [found, added] =
        childIndex_.try_emplace(indexKey(parent, foldedName), static_cast<KeyId>(keys_.size()));
    if (added) {
        keys_.emplace_back();
        keys_.back().Name = std::string(name);
        // keys_[parent] is indexed only after emplace_back, which may reallocate. Children keeps
        // the order of first appearance, which is what subKeyNames returns.
        keys_[parent].Children.push_back(found->second);
    }
    return found->second;
}

WineRegistry::KeyId WineRegistry::findKey(std::string_view path) const {
    KeyId key = kRootKey;
    std::size_t start = 0;
    // Stops at the first missing name with kNoKey. Empty names are skipped, so "\Software\" finds
    // the same key as "Software", and an empty path gives kRootKey.
    while (start <= path.size() && key != kNoKey) {
        std::size_t stop = path.find('\\', start);
        if (stop == std::string_view::npos) {
            stop = path.size();
        }
        const std::string_view name = path.substr(start, stop - start);
        start = stop + 1;
        if (!name.empty()) {
            key = findChild(key, foldRegistryName(name));
        }
    }
    return key;
}

std::vector<std::string> WineRegistry::subKeyNames(KeyId key) const {
    std::vector<std::string> names;
    // An id outside keys_ gives no names rather than an out-of-range access.
    if (key >= keys_.size()) {
        return names;
    }
    names.reserve(keys_[key].Children.size());
    for (const KeyId child : keys_[key].Children) {
        names.push_back(keys_[child].Name);
    }
    return names;
}

const WineRegistry::Value* WineRegistry::findValue(KeyId key, std::string_view name) const {
    if (key >= keys_.size()) {
        return nullptr;
    }
    const std::vector<Value>& values = keys_[key].Values;
    // Searches from the back, so among repeated names the one read last is returned; names compare
    // case-insensitively in ASCII.
    for (auto it = values.rbegin(); it != values.rend(); ++it) {
        if (equalsIgnoringAsciiCase(it->Name, name)) {
            return &*it;
        }
    }
    return nullptr;
}

} // namespace quenvo::formats
