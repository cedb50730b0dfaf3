// Fetching the catalogue document into the catalogue file.
#pragma once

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
};

// Replaces the file at `path` with the document at `url`. Only status 200 is accepted;
// any other status, a network or TLS failure, or a file that cannot be created raises a
// FetchError naming the cause. The file is emptied before the request, so after a
// failure it is empty or holds what arrived.
void FetchCatalogue(const std::string& url, const std::string& path, FetchLimits limits = {});

} // namespace quenvo
