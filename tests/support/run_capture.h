// Running a helper program from a test, without a shell, and taking its output.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quenvo::test {

// Runs a program (found on PATH) and returns what it wrote to standard output, or nothing
// when it could not run or did not end with code 0.
std::optional<std::string> RunAndCapture(const std::vector<std::string>& argv);

} // namespace quenvo::test
