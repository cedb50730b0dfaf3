// The list of SHA-256 sums that is published beside the catalogue, in the format that
// `sha256sum` writes, and the address where it is found.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace quenvo {

// What the list says about one file name.
struct Sha256Listing {
    enum class Kind {
        NotListed,   // the list does not name the file
        Listed,      // one sum, in Sum (64 lower-case hex digits)
        Contradicted // the list names the file more than once with different sums
    };
    Kind Verdict = Kind::NotListed;
    std::string Sum;
};

class Sha256List {
  public:
    // Reads `sha256sum` lines: 64 hex digits in either case, a space, a space or '*', and
    // the file name. A line that begins with '\' holds a name with "\\" and "\n" escapes.
    // Blank lines, lines beginning with '#' and lines in any other form are skipped; a
    // line may end in "\r\n".
    static Sha256List Parse(std::string_view text);

    // Names compare exactly, letter case included, as the list writes them.
    Sha256Listing Find(std::string_view fileName) const;
    bool empty() const { return sums_.empty(); }

  private:
    void add(std::string name, std::string sum);

    std::map<std::string, std::string, std::less<>> sums_;
    std::set<std::string, std::less<>> contradicted_;
};

// The address of a file published beside the catalogue: the catalogue's address with its
// last path segment replaced by `name` (query and fragment dropped); empty when the
// catalogue address cannot be read as an address.
std::string CatalogueSiblingUrl(const std::string& catalogueUrl, const std::string& name);

// Where the list of a catalogue lives: its sibling "bdzal12.sha256".
std::string Sha256ListUrl(const std::string& catalogueUrl);

} // namespace quenvo
