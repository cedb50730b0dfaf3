// quenvo-publish: the publisher's tool. It checks a catalogue the way the store reads it,
// writes the SHA-256 list of its installers, makes the signing key pair and signs the
// index that the store verifies. Linux only; what it reads and decides is the core's.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace quenvo::publish {

// The exit codes: 0 done and nothing to report, 1 the catalogue or the files have
// problems (each reported), 2 bad usage or a file that cannot be read or written.
inline constexpr int kDone = 0;
inline constexpr int kProblems = 1;
inline constexpr int kUsage = 2;

// Runs one command given its arguments (without the program's name). Reports go to `out`,
// errors and usage to `err`.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace quenvo::publish
