#include "cli/output.h"

#include "platform/console.h"

#include <string>

namespace quenvo::cli {

void Say(std::string_view line) {
    std::string text(line);
    text += '\n';
    platform::writeStandardStream(platform::StandardStream::Error, text);
}

void Print(std::string_view text) {
    platform::writeStandardStream(platform::StandardStream::Output, text);
}

} // namespace quenvo::cli
