// File operations whose safe form differs between systems: a private new file beside a
// destination, the execute permission, and replacing a file in one step.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace quenvo::platform {

// A file that did not exist before, open for writing in binary mode.
struct NewFile {
    std::FILE* file = nullptr;
    std::string path;
};

// Creates a file with a fresh unique name in `folder` (which must exist); the name begins
// with `stem`. Nobody else can have opened it. Nothing when it cannot be created.
std::optional<NewFile> createUniqueFile(const std::string& folder, const std::string& stem);

// Gives an open file the permissions of a program (or of a plain document) where the
// system keeps such a permission; elsewhere it does nothing.
void setExecutable(std::FILE* file, bool executable);

// Puts `from` in the place of `to` in one step: an older `to`, even a read-only one, is
// replaced, and a link in its place is replaced rather than followed.
bool replaceFile(const std::string& from, const std::string& to);

} // namespace quenvo::platform
