#include "core/install/file_copy.h"

#include <filesystem>
#include <system_error>

namespace quenvo::install {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// Windows refuses paths beyond MAX_PATH unless they carry the long-path prefix.
fs::path LongPath(const std::string& path) {
    const fs::path full = fs::absolute(fs::path(std::u8string(path.begin(), path.end())));
    const std::wstring text = full.wstring();
    return text.starts_with(L"\\\\?\\") ? full : fs::path(L"\\\\?\\" + text);
}
#else
fs::path LongPath(const std::string& path) {
    return fs::path(path);
}
#endif

} // namespace

bool ForceCopyFile(const std::string& source, const std::string& destination) {
    std::error_code error;
    const fs::path from = LongPath(source);
    if (!fs::is_regular_file(from, error)) {
        return false;
    }
    const fs::path to = LongPath(destination);
    if (to.has_parent_path()) {
        fs::create_directories(to.parent_path(), error);
        if (error) {
            return false;
        }
    }
    const auto existing = fs::symlink_status(to, error);
    if (fs::exists(existing)) {
        if (!fs::is_symlink(existing)) {
            fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write,
                            fs::perm_options::add, error);
            if (error) {
                return false;
            }
        }
        if (!fs::remove(to, error) || error) {
            return false;
        }
    }
    return fs::copy_file(from, to, error) && !error;
}

} // namespace quenvo::install
