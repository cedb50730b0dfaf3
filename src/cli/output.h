// Where the console program writes: lines for a person (Spanish) to standard error, so that
// standard output carries only documents that tools read.
#pragma once

#include <string_view>

namespace quenvo::cli {

// One line for a person, on standard error.
void Say(std::string_view line);

// A document for a tool (JSON), on standard output.
void Print(std::string_view text);

} // namespace quenvo::cli
