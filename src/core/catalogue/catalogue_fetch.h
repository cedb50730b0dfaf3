// Fetching the catalogue document into the catalogue file, keeping the last good one.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>

namespace quenvo {

class FetchError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Limits that keep a stalled start-up from hiding the store forever.
struct FetchLimits {
    long ConnectSeconds = 30;
    long StallSeconds = 60;
    // Far more than any catalogue, list or index; a host that sends more is not publishing.
    std::size_t MaxBytes = 64 * 1024 * 1024;
};

// Replaces the file at `path` with the document at `url`, whatever it holds. Only a whole
// answer with status 200 is accepted; any other status, a network or TLS failure, a
// transfer cut short, or a file that cannot be written raises a FetchError naming the
// cause. The answer arrives in a file of its own beside `path` (several runs may share the
// folder) and replaces `path` in one step, so after a failure `path` is as it was.
void FetchCatalogue(const std::string& url, const std::string& path, FetchLimits limits = {});

// The line that tells the user the catalogue at `path` is the one downloaded last, with
// the local date and time it was written ("Se muestra el último catálogo descargado
// (15/12/2026 18:04)"); nothing when there is no such file or it is empty.
std::optional<std::string> LastGoodCatalogueNote(const std::string& path);

// FetchCatalogue for the hosts of the store. When the fetch fails and an earlier catalogue
// is at `path`, the FetchError's message gains a second line, LastGoodCatalogueNote, and
// the caller goes on to load that file.
void FetchCatalogueKeepingLastGood(const std::string& url, const std::string& path,
                                   FetchLimits limits = {});

} // namespace quenvo
