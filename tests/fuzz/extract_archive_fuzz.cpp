// Fuzzes the extraction of downloaded ZIP archives: whatever the bytes, the call returns
// and nothing appears outside the target folder.
#include "core/install/archive.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The root folder is made once per fuzzing process by mkdtemp; the run aborts if that fails.
    static const fs::path root = [] {
        std::string pattern = (fs::temp_directory_path() / "quenvo-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        return fs::path(pattern);
    }();
    // Fixed names inside root, overwritten for every input.
    const fs::path archive = root / "a.zip";
    const fs::path target = root / "target";
    fs::create_directories(target);
    {
        std::ofstream out(archive, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // The result is ignored; only what lands on disk is checked.
    quenvo::install::ExtractArchive(archive.string(), target.string());
    // Anything in root besides the archive and target means the extraction wrote outside its
    // folder, and abort reports it.
    for (const auto& entry : fs::directory_iterator(root)) {
        if (entry.path() != archive && entry.path() != target) {
            std::abort();
        }
    }
    // Clearing target gives the next input an empty folder; create_directories above remakes it.
    fs::remove_all(target);
    return 0;
}
