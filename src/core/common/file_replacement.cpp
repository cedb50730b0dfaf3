#include "core/common/file_replacement.h"

#include "platform/files.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

namespace quenvo {

FileReplacement::FileReplacement(std::string target) : target_(std::move(target)) {
    const std::filesystem::path path(target_);
    const std::string folder = path.has_parent_path() ? path.parent_path().string() : ".";
    std::optional<platform::NewFile> created =
        platform::createUniqueFile(folder, path.filename().string() + ".");
    if (!created) {
        return;
    }
    file_ = created->file;
    path_ = std::move(created->path);
    platform::setExecutable(file_, false);
}

FileReplacement::~FileReplacement() {
    // Closed before it is removed: Windows cannot remove a file that is still open.
    if (file_ != nullptr) {
        std::fclose(file_);
    }
    if (!path_.empty() && !committed_) {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
}

bool FileReplacement::commit() {
    if (file_ == nullptr || committed_) {
        return false;
    }
    const bool closed = std::fclose(std::exchange(file_, nullptr)) == 0;
    committed_ = closed && platform::replaceFile(path_, target_);
    return committed_;
}

bool ReplaceFileContent(const std::string& path, std::string_view content) {
    FileReplacement replacement(path);
    if (!replacement.isOpen()) {
        return false;
    }
    if (std::fwrite(content.data(), 1, content.size(), replacement.file()) != content.size()) {
        return false;
    }
    return replacement.commit();
}

} // namespace quenvo
