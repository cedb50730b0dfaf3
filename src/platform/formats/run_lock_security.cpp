#include "platform/formats/run_lock_security.h"

namespace quenvo::formats {

namespace {

// "S-" then revision, authority and sub-authorities: digits and dashes only. Anything else
// could add entries of its own to the descriptor.
bool isSidText(std::string_view text) {
    if (text.size() < 4 || !text.starts_with("S-")) {
        return false;
    }
    for (const char c : text.substr(2)) {
        if ((c < '0' || c > '9') && c != '-') {
            return false;
        }
    }
    return text.back() != '-';
}

} // namespace

std::string runLockFileSddl(std::string_view runningUser) {
    if (!isSidText(runningUser)) {
        return {};
    }
    return "D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;" + std::string(runningUser) + ")";
}

} // namespace quenvo::formats
