// A private temporary folder per test, removed afterwards, and scoped environment
// variables.
#pragma once

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace quenvo::test {

class Sandbox {
  public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::string path(const std::string& relative = {}) const;
    // Writes a file (creating its folders) and returns its full path.
    std::string write(const std::string& relative, const std::string& content) const;
    std::string read(const std::string& relative) const;

  private:
    std::filesystem::path root_;
};

// Sets (or, with nullopt, unsets) an environment variable for the scope.
class ScopedEnv {
  public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    std::optional<std::string> previous_;
};

// A test fixture with a sandbox.
class SandboxTest : public ::testing::Test {
  protected:
    Sandbox sandbox;
};

std::string ReadFile(const std::string& path);

} // namespace quenvo::test
