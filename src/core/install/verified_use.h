// The bytes that run are the bytes that were verified. Just before a downloaded file is
// used (started, extracted or copied), it is hashed again through a hold that keeps it as
// it is until the use has ended: a handle that shuts writers out on Windows, a private copy
// on systems without share modes. Runs on the installation runner's thread.
#pragma once

#include "platform/held_file.h"

#include <memory>
#include <string>

namespace quenvo::install {

class VerifiedUse {
  public:
    VerifiedUse(std::unique_ptr<platform::HeldFile> held, std::string path,
                std::string privateFolder);
    ~VerifiedUse();
    VerifiedUse(const VerifiedUse&) = delete;
    VerifiedUse& operator=(const VerifiedUse&) = delete;

    // The path to use: the file itself while it is held, or its private copy.
    const std::string& path() const { return path_; }

  private:
    std::unique_ptr<platform::HeldFile> held_;
    std::string path_;
    // The private copy's folder, removed with the hold; empty when there is none.
    std::string privateFolder_;
};

// Holds `path` and hashes it again: nothing when it cannot be read or its SHA-256 is not
// `expectedSha256` (64 lower-case hex digits; empty: held without a comparison). Copies are
// made in a new private folder inside `privateParent`.
std::unique_ptr<VerifiedUse> UseVerified(const std::string& path, const std::string& expectedSha256,
                                         const std::string& privateParent);

// The note of a job whose file changed between its check and its use.
inline constexpr const char* kChangedAfterCheckNote =
    "El archivo cambió después de verificarse su suma SHA-256: no se usa";

} // namespace quenvo::install
