/*
 * Helpers for the Wine tests: finding wine on PATH and naming files beside the running test
 * program.
 */
#include "support/wine.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace quenvo::test {

bool WineInstalled() {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (!folder.empty() && access((folder + "/wine").c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

std::string BesideTheTests(const std::string& name) {
    // /proc/self/exe links to the running program, so the result does not depend on the working
    // directory.
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

} // namespace quenvo::test
