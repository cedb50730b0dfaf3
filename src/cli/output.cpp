#include "cli/output.h"

#include "core/net/address_display.h"
#include "platform/console.h"

#include <string>

namespace quenvo::cli {

void Say(std::string_view line) {
    // Addresses in a person's lines lose their user name and password, as in the run log.
    std::string text = net::WithoutUserInfoInText(line);
    text += '\n';
    platform::writeStandardStream(platform::StandardStream::Error, text);
}

void Print(std::string_view text) {
    platform::writeStandardStream(platform::StandardStream::Output, text);
}

} // namespace quenvo::cli
