// What the tests that start Windows programs under the real Wine share.
#pragma once

#include <string>

namespace quenvo::test {

// Wine is on PATH (scripts/install-deps.sh --wine installs it).
bool WineInstalled();

// A program the build puts beside the test program, such as the Windows programs the Wine
// tests start.
std::string BesideTheTests(const std::string& name);

} // namespace quenvo::test
