/*
 * Hashes a downloaded file again, through a hold, just before it is used. It returns a VerifiedUse
 * that keeps the hold, or a private copy, alive while the use lasts. UseVerified opens the file,
 * and where the platform's hold cannot keep writers out it writes every hashed byte to a new
 * private copy. The destructor releases the hold, then deletes any private folder.
 */
#include "core/install/verified_use.h"

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/sha256.h"

#include <array>
#include <filesystem>

namespace quenvo::install {

namespace {

std::string fileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

VerifiedUse::VerifiedUse(std::unique_ptr<platform::HeldFile> held, std::string path,
                         std::string privateFolder)
    : held_(std::move(held)), path_(std::move(path)), privateFolder_(std::move(privateFolder)) {}

VerifiedUse::~VerifiedUse() {
    // A VerifiedUse built on a private copy holds no handle, so this releases only the hold on the
    // original file.
    held_.reset();
    if (!privateFolder_.empty()) {
        platform::deleteFolderTree(privateFolder_);
    }
}

std::unique_ptr<VerifiedUse> UseVerified(const std::string& path, const std::string& expectedSha256,
                                         const std::string& privateParent) {
    std::unique_ptr<platform::HeldFile> held = platform::HeldFile::open(path);
    if (!held) {
        return nullptr;
    }
    // Where writers cannot be shut out, the bytes are copied, as they are hashed, into a
    // folder of the store's own; the copy is what is used.
    std::string folder;
    std::optional<platform::NewFile> copy;
    if (!platform::heldFileShutsOutWriters()) {
        const std::optional<std::string> made =
            platform::createPrivateFolder(privateParent, "verificado-");
        if (!made) {
            return nullptr;
        }
        folder = *made;
        // The copy keeps the last part of `path`: "C:\dl\app.exe" becomes the new folder, a
        // separator and "app.exe".
        copy = platform::createNewFile(folder + platform::pathSeparator() + fileNameOf(path));
        if (!copy) {
            // A folder whose file could not be made is removed at once, so no empty private folder
            // is left.
            platform::deleteFolderTree(folder);
            return nullptr;
        }
        platform::setExecutable(copy->file, true);
    }
    platform::Sha256 hash;
    std::array<char, 64 * 1024> buffer{};
    bool failed = false;
    for (;;) {
        const std::int64_t got = held->read(buffer.data(), buffer.size());
        // Zero ends the loop as the end of the file; a negative count is a read failure.
        if (got <= 0) {
            failed = got < 0;
            break;
        }
        const auto bytes = static_cast<std::size_t>(got);
        hash.update(buffer.data(), bytes);
        // The hash and the copy take the same buffer, so the copy holds exactly the bytes that
        // were hashed.
        if (copy && std::fwrite(buffer.data(), 1, bytes, copy->file) != bytes) {
            failed = true;
            break;
        }
    }
    if (copy) {
        // The copy is closed even after a failure, and a failed close fails the use too.
        failed = std::fclose(copy->file) != 0 || failed;
    }
    // An empty expected hash accepts any content. Otherwise the text must match finishHex exactly,
    // character for character.
    const bool matches = expectedSha256.empty() || hash.finishHex() == expectedSha256;
    if (failed || !matches) {
        if (!folder.empty()) {
            platform::deleteFolderTree(folder);
        }
        return nullptr;
    }
    if (copy) {
        // The copy is private: the original's handle is no longer needed.
        held.reset();
        return std::make_unique<VerifiedUse>(nullptr, copy->path, folder);
    }
    // Without a copy, the original path is used, and the returned object keeps the held handle.
    return std::make_unique<VerifiedUse>(std::move(held), path, std::string());
}

} // namespace quenvo::install
