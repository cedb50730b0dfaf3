/*
 * Gives each test a fresh folder under the system temp directory, named with a random
 * six-character suffix, and deletes it with everything inside when the Sandbox is destroyed; path,
 * write and read resolve names against that root. ScopedEnv records a variable's earlier value
 * when built and puts it back, or removes the variable, when destroyed. On Windows, local versions
 * of mkdtemp, setenv and unsetenv fill the gap in the C runtime.
 */
#include "support/sandbox.h"

#include <cstdlib>
#include <fstream>
#ifdef _WIN32
#include <random>
#endif
#include <sstream>
#include <stdexcept>
#include <vector>

namespace quenvo::test {

namespace fs = std::filesystem;

#ifdef _WIN32
namespace {

// The C runtime of Windows has no mkdtemp, setenv or unsetenv.
char* mkdtemp(char* pattern) {
    std::string text(pattern);
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = text;
        // Overwrites the final six characters, the XXXXXX of the pattern, with random letters and
        // digits.
        for (std::size_t i = name.size() - 6; i < name.size(); ++i) {
            name[i] = "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
        }
        std::error_code error;
        // create_directory reports false for a name that already exists, so a taken name leads to
        // another try; after 100 tries the result is nullptr.
        if (fs::create_directory(name, error)) {
            std::copy(name.begin(), name.end(), pattern);
            return pattern;
        }
    }
    return nullptr;
}

void setenv(const char* name, const char* value, int) {
    _putenv_s(name, value);
}

void unsetenv(const char* name) {
    // On Windows an empty value removes the variable.
    _putenv_s(name, "");
}

} // namespace
#endif

Sandbox::Sandbox() {
    std::string pattern = (fs::temp_directory_path() / "quenvo-test-XXXXXX").string();
    // mkdtemp rewrites the name in place, so it needs a writable, NUL-terminated buffer.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        throw std::runtime_error("cannot make a sandbox folder");
    }
    root_ = buffer.data();
}

Sandbox::~Sandbox() {
    std::error_code error;
    // Owner permissions are added first so that a folder a test made read-only can still be
    // removed; errors are swallowed so the destructor never throws.
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(root_, error);
}

std::string Sandbox::path(const std::string& relative) const {
    // An empty name gives the root itself.
    return relative.empty() ? root_.string() : (root_ / relative).string();
}

std::string Sandbox::write(const std::string& relative, const std::string& content) const {
    const fs::path file = root_ / relative;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << content;
    return file.string();
}

std::string Sandbox::read(const std::string& relative) const {
    return ReadFile(path(relative));
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    // A file that cannot be opened yields an empty string.
    content << in.rdbuf();
    return content.str();
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    // previous_ stays empty for an unset variable, so the destructor unsets it again instead of
    // leaving an empty value.
    if (const char* old = std::getenv(name_.c_str()); old != nullptr) {
        previous_ = old;
    }
    if (value) {
        setenv(name_.c_str(), value->c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

ScopedEnv::~ScopedEnv() {
    if (previous_) {
        setenv(name_.c_str(), previous_->c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

} // namespace quenvo::test
