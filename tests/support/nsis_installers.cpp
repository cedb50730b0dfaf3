/*
 * Builds the test NSIS installers with makensis and checks what they leave in a Wine prefix. A
 * helper spawns a program with its output and errors written to a file and returns its exit
 * status; building runs makensis through it with defines drawn from an `NsisInstaller`, and the
 * Wine check runs the 32-bit loader through it. The install folder and uninstall registry key are
 * derived from the installer's key and bitness.
 */
#include "support/nsis_installers.h"

#include "platform/formats/wine_registry.h"
#include "support/sandbox.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quenvo::test {

namespace {

// Looks for an executable `tool` in each PATH folder in turn; empty entries are skipped rather
// than read as the current folder, and an unset PATH finds nothing.
bool onPath(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (!folder.empty() && access((folder + "/" + tool).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

// Runs `argv` with its output into `output` (a file); the exit status, or -1.
int runInto(const std::vector<std::string>& argv, const std::string& output) {
    std::vector<char*> pointers;
    for (const std::string& argument : argv) {
        // posix_spawnp takes non-const pointers; the strings of `argv` outlive the spawn, so their
        // buffers are passed as they are.
        pointers.push_back(const_cast<char*>(argument.c_str()));
    }
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The file actions run in order: standard output is opened on the file first, then standard
    // error is made a copy of it, so both go to the same file.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    const int started =
        posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        return -1;
    }
    int status = 0;
    // A wait interrupted by a signal is retried; any other failure, or a child ended by a signal,
    // gives -1.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

std::vector<NsisInstaller> StandardNsisInstallers() {
    using Quiet = NsisInstaller::QuietCommand;
    return {{"QuenvoNsis32", false, Quiet::None},
            {"QuenvoNsis64", true, Quiet::None},
            {"QuenvoNsis64Silencioso", true, Quiet::Silent}};
}

bool BuildNsisInstaller(const NsisInstaller& installer, const std::string& output,
                        std::string& problem) {
    std::vector<std::string> argv = {"makensis",
                                     "-V2",
                                     "-INPUTCHARSET",
                                     "UTF8",
                                     std::string("-DARCH=") + (installer.is64Bit ? "amd64" : "x86"),
                                     "-DKEY=" + installer.key,
                                     "-DOUTFILE=" + output};
    if (installer.quietCommand == NsisInstaller::QuietCommand::Silent) {
        argv.emplace_back("-DQUIET");
    } else if (installer.quietCommand == NsisInstaller::QuietCommand::Asking) {
        argv.emplace_back("-DASKING");
    }
    argv.emplace_back(std::string(QUENVO_SOURCE_DIR) + "/tests/windows/nsis/quenvo_nsis.nsi");
    // makensis's messages go to a log beside the output, which is read back for `problem` and
    // removed whatever the result.
    const std::string log = output + ".log";
    const int status = runInto(argv, log);
    const std::string said = ReadFile(log);
    std::remove(log.c_str());
    // A zero exit alone does not count as success: the output file must also be there and
    // readable.
    if (status != 0 || access(output.c_str(), R_OK) != 0) {
        problem = "makensis ended with " + std::to_string(status) + ": " + said;
        return false;
    }
    return true;
}

std::string MissingTools(const std::vector<std::string>& tools) {
    std::string missing;
    for (const std::string& tool : tools) {
        if (!onPath(tool)) {
            // With `a`, `b` and `c` asked for and `a` and `c` missing, this builds "a, c".
            missing += (missing.empty() ? "" : ", ") + tool;
        }
    }
    if (missing.empty()) {
        return missing;
    }
    missing += " missing (scripts/install-deps.sh --windows installs them)";
    const char* ci = std::getenv("CI");
    // Only the exact value "true" marks CI; the missing tools are still returned, so the caller
    // can skip as well.
    if (ci != nullptr && std::string(ci) == "true") {
        ADD_FAILURE() << missing << ", and CI must run the tests that need them";
    }
    return missing;
}

bool WineRuns32BitPrograms() {
    // Only this fixed loader path is checked, not PATH; it must also exit with 0 on `--version`.
    constexpr const char* kLoader = "/usr/lib/wine/wine";
    if (access(kLoader, X_OK) != 0) {
        return false;
    }
    return runInto({kLoader, "--version"}, "/dev/null") == 0;
}

std::string NsisProgramFolder(const std::string& prefix, const NsisInstaller& installer) {
    return prefix + "/drive_c/" + (installer.is64Bit ? "Program Files/" : "Program Files (x86)/") +
           installer.key;
}

bool NsisUninstallEntryPresent(const std::string& prefix, const NsisInstaller& installer) {
    const formats::WineRegistry machine = formats::WineRegistry::load(prefix + "/system.reg");
    // A 32-bit installer is looked up under Wow6432Node, the branch its registry view writes to.
    const std::string branch = installer.is64Bit ? "Software\\" : "Software\\Wow6432Node\\";
    const formats::WineRegistry::KeyId key =
        machine.findKey(branch + "Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + installer.key);
    // The key alone is not enough: it must also hold an UninstallString value.
    return key != formats::WineRegistry::kNoKey &&
           machine.findValue(key, "UninstallString") != nullptr;
}

} // namespace quenvo::test
