/*
 * Runs the built console program inside a test's sandbox and collects what it did. The constructor
 * links the program, and the launcher when it exists, into "program", makes the prefix, temporary
 * and home folders, and sets a default environment. `runWith` builds the child's environment from
 * the test process's own variables, overridden by `environment`, where an empty value removes a
 * variable. It then starts the program with standard input on /dev/null, output in a numbered
 * file, and errors in a file or on a pseudo-terminal, and polls every 20 ms until the program ends
 * or is killed at 100 s. The small helpers below serve the test files that use it.
 */
#include "cli/cli_process.h"

#include "platform/sha256.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The test process's own environment, copied into the child's in `runWith`.
extern char** environ;

namespace quenvo::test {

namespace fs = std::filesystem;

namespace {

// Far longer than any run of the tests takes, even under Wine's first start.
constexpr std::chrono::seconds kLongestRun{100};

// A copy of a built program; a hard link where the file system allows one. The program
// finds its own folder through /proc/self/exe, which names the link it was started by.
void place(const fs::path& built, const fs::path& target) {
    std::error_code error;
    // Linking fails across file systems or when the target already exists; in both cases the copy
    // replaces it.
    fs::create_hard_link(built, target, error);
    if (error) {
        fs::copy_file(built, target, fs::copy_options::overwrite_existing);
    }
}

} // namespace

CliProcess::CliProcess(const Sandbox& sandbox) : sandbox_(sandbox) {
    // These exist before any run, so the prefix already has a drive C folder.
    for (const char* folder : {"program", "prefix/drive_c", "tmp", "home"}) {
        fs::create_directories(sandbox.path(folder));
    }
    const fs::path built(QUENVO_CLI_PATH);
    place(built, sandbox.path("program/quenvo-cli"));
    // Windows programs start through the launcher beside the program, when the build made it.
    const fs::path launcher = built.parent_path() / "quenvo-launch.exe";
    if (fs::exists(launcher)) {
        place(launcher, sandbox.path("program/quenvo-launch.exe"));
    }
    // An empty value removes the variable from the child (see `runWith`), so a catalogue address
    // or CA bundle set for the test process itself never reaches the program unless a test sets
    // it.
    environment = {
        {"WINEPREFIX", sandbox.path("prefix")},
        {"TEMP", sandbox.path("tmp")},
        {"XDG_DATA_HOME", sandbox.path("data")},
        {"XDG_STATE_HOME", sandbox.path("state")},
        {"HOME", sandbox.path("home")},
        {"QUENVO_CATALOG_URL", ""},
        {"QUENVO_CA_BUNDLE", ""},
    };
}

std::string CliProcess::programFolder() const {
    return sandbox_.path("program") + "/";
}

std::vector<std::string> CliProcess::runLogs() const {
    std::vector<std::string> logs;
    std::error_code error;
    // With the error_code form, a missing log folder gives an empty list instead of throwing; the
    // list is sorted by path.
    for (const auto& entry : fs::directory_iterator(sandbox_.path("state/quenvo/logs"), error)) {
        logs.push_back(entry.path().string());
    }
    std::sort(logs.begin(), logs.end());
    return logs;
}

namespace {

// The pseudo-terminal that stands for a person's console: its controlling side, read by the
// test while the program writes to the other.
class Terminal {
  public:
    // O_NOCTTY keeps the test process from taking the terminal as its own, and O_NONBLOCK below
    // lets `readInto` return when nothing is pending.
    Terminal() : fd_(posix_openpt(O_RDWR | O_NOCTTY)) {
        if (fd_ < 0 || grantpt(fd_) != 0 || unlockpt(fd_) != 0 || ptsname(fd_) == nullptr) {
            throw std::runtime_error("no pseudo-terminal");
        }
        name_ = ptsname(fd_);
        fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    }
    ~Terminal() { close(fd_); }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    const std::string& name() const { return name_; }
    // What the program has written so far, without the terminal's carriage returns.
    void readInto(std::string& text) const {
        char buffer[4096];
        for (;;) {
            const ssize_t got = read(fd_, buffer, sizeof buffer);
            // 0, or -1 when nothing is pending on the non-blocking side, ends this read; the next
            // call picks up whatever follows.
            if (got <= 0) {
                return;
            }
            for (ssize_t i = 0; i < got; ++i) {
                if (buffer[i] != '\r') {
                    text += buffer[i];
                }
            }
        }
    }

  private:
    int fd_;
    std::string name_;
};

} // namespace

CliRun CliProcess::run(const std::vector<std::string>& arguments) const {
    return runWith(arguments, false);
}

CliRun CliProcess::runOnTerminal(const std::vector<std::string>& arguments) const {
    return runWith(arguments, true);
}

CliRun CliProcess::runWith(const std::vector<std::string>& arguments, bool errorOnTerminal) const {
    // Shared by every instance, so each run has its own output files and an earlier run's output
    // is never overwritten.
    static std::atomic<int> counter{0};
    const int number = ++counter;
    const std::string outPath = sandbox_.path("stdout-" + std::to_string(number));
    const std::string errPath = sandbox_.path("stderr-" + std::to_string(number));

    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable(*entry);
        // A variable the map names is dropped here even when its value is empty, so an empty value
        // removes it.
        if (environment.count(variable.substr(0, variable.find('='))) == 0) {
            variables.push_back(variable);
        }
    }
    for (const auto& [name, value] : environment) {
        if (!value.empty()) {
            variables.push_back(name + "=" + value);
        }
    }
    std::vector<char*> envp;
    for (std::string& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    // `startedThrough` goes before the program, and its first element is what is started;
    // `posix_spawn` does not search PATH, so that element must be a path.
    std::vector<std::string> argvText = startedThrough;
    argvText.push_back(sandbox_.path("program/quenvo-cli"));
    argvText.insert(argvText.end(), arguments.begin(), arguments.end());
    const std::string program = argvText.front();
    std::vector<char*> argv;
    for (std::string& argument : argvText) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With input on /dev/null, a program that asks for input reads end-of-file instead of waiting.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::optional<Terminal> terminal;
    if (errorOnTerminal) {
        terminal.emplace();
        // Only standard error goes to the terminal; standard output still goes to its file.
        posix_spawn_file_actions_addopen(&actions, 2, terminal->name().c_str(), O_RDWR | O_NOCTTY,
                                         0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
    }
    pid_t pid = 0;
    const int started =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        throw std::runtime_error("cannot start " + program);
    }
    // A run that never ends fails its test instead of hanging the whole suite.
    const auto deadline = std::chrono::steady_clock::now() + kLongestRun;
    int status = 0;
    bool ended = false;
    // The terminal holds only a few kilobytes: it is read while the program runs.
    std::string shown;
    while (!ended) {
        if (terminal) {
            terminal->readInto(shown);
        }
        // WNOHANG keeps polling so that the terminal keeps being drained and the deadline keeps
        // being checked.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) {
            ended = true;
        } else if (std::chrono::steady_clock::now() > deadline) {
            // Killed at the deadline, the program ends by a signal, so its exit code below is -1.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ended = true;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    CliRun result;
    // A program ended by a signal gets -1, never a value from 0 to 255.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.output = ReadFile(outPath);
    if (terminal) {
        // Read once more after exit, for what was written just before the end.
        terminal->readInto(shown);
        result.error = shown;
    } else {
        result.error = ReadFile(errPath);
    }
    return result;
}

// Keeps the low 8 bits, as an exit status does: 256 gives 0 and -1 gives 255.
int ExitStatus(int code) {
    return code & 0xFF;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The sum as the platform's `Sha256` gives it through `finishHex`, compared with the sums written
// in the test sum lists.
std::string Sha256Of(const std::string& bytes) {
    platform::Sha256 sum;
    sum.update(bytes.data(), bytes.size());
    return sum.finishHex();
}

} // namespace quenvo::test
