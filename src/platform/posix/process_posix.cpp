#include "platform/formats/ascii_text.h"
#include "platform/formats/command_line.h"
#include "platform/formats/pe_header.h"
#include "platform/process.h"
#include "platform/wine_prefix.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace quenvo::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMsiexec = "c:\\windows\\system32\\msiexec.exe";

// Windows program files begin with the DOS header's "MZ".
bool beginsWithMz(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    std::array<char, 2> magic{};
    const ssize_t got = read(fd, magic.data(), magic.size());
    close(fd);
    return got == 2 && magic[0] == 'M' && magic[1] == 'Z';
}

// Why Wine could not start a Windows program, from the processor its header names; empty
// where the machine explains nothing (a 64-bit Wine runs x64 programs).
std::string machineProblem(const std::string& hostPath) {
    const std::optional<std::uint16_t> machine = formats::readPeMachine(hostPath);
    if (!machine || *machine == formats::kPeMachineAmd64 ||
        *machine == formats::kPeMachineUnknown) {
        return {};
    }
    if (*machine == formats::kPeMachineI386) {
        return "Es un programa de 32 bits y el Wine de este equipo no ejecuta programas de "
               "32 bits (falta su parte de 32 bits, el paquete wine32, o el sistema no admite "
               "programas de 32 bits).";
    }
    return "Es un programa para " + formats::peMachineName(*machine) +
           ", que el Wine de este equipo no ejecuta.";
}

// What Wine's loader and its start program write when a program cannot be started at
// all; a program that ran writes none of these and ends as it likes.
bool wineCouldNotStart(std::string_view output) {
    constexpr std::string_view kFailures[] = {
        "wine: Bad EXE format",
        "wine: cannot find",
        "wine: could not load",
        "wine: failed to open",
        "wine: failed to start",
        "wine: could not exec",
        "Application could not be started",
    };
    for (std::size_t start = 0; start < output.size();) {
        std::size_t end = output.find('\n', start);
        if (end == std::string_view::npos) {
            end = output.size();
        }
        const std::string_view line = output.substr(start, end - start);
        for (const std::string_view failure : kFailures) {
            if (line.starts_with(failure)) {
                return true;
            }
        }
        // Debian's wine command could not execute Wine's loader (wine32's on a system that
        // runs no 32-bit programs).
        if (line.ends_with(": Exec format error")) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// An argument that names a file on the host: an absolute path of at least two parts whose
// folder exists. Switches such as "/qn" or "/S" have one part and stay as they are.
bool namesHostFile(const std::string& argument) {
    if (argument.size() < 2 || argument.front() != '/' ||
        argument.find('/', 1) == std::string::npos) {
        return false;
    }
    std::error_code error;
    return fs::is_directory(fs::path(argument).parent_path(), error);
}

// The store's environment with WINEPREFIX naming the prefix the store manages.
std::vector<std::string> wineEnvironment() {
    std::vector<std::string> variables;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (!std::string_view(*entry).starts_with("WINEPREFIX=")) {
            variables.emplace_back(*entry);
        }
    }
    variables.push_back("WINEPREFIX=" + winePrefix());
    return variables;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    result.reserve(texts.size() + 1);
    for (auto& text : texts) {
        result.push_back(text.data());
    }
    result.push_back(nullptr);
    return result;
}

// How long a process may run, and whether it had to be stopped.
struct SpawnLimit {
    // Zero: no limit.
    std::chrono::seconds limit{0};
    bool timedOut = false;
    // The wait lasts until the process's whole group has ended, not the process alone.
    bool wholeGroup = false;

    bool ownGroup() const { return limit.count() > 0 || wholeGroup; }
};

// Whether any process of group `group` is still there.
bool groupAlive(pid_t group) {
    return kill(-group, 0) == 0 || errno == EPERM;
}

// Waits until group `group` has no process left, or `deadline` (when there is one) passes:
// then the group is killed and false returned.
bool waitForGroup(pid_t group, std::optional<std::chrono::steady_clock::time_point> deadline) {
    while (groupAlive(group)) {
        if (deadline && std::chrono::steady_clock::now() >= *deadline) {
            kill(-group, SIGKILL);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// Waits for `pid`; at the limit its whole process group is killed first.
std::optional<int> waitWithin(pid_t pid, SpawnLimit* limit) {
    int status = 0;
    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (limit != nullptr && limit->limit.count() > 0) {
        deadline = std::chrono::steady_clock::now() + limit->limit;
        for (;;) {
            const pid_t ended = waitpid(pid, &status, WNOHANG);
            if (ended == pid) {
                break;
            }
            if (ended < 0 && errno != EINTR) {
                return std::nullopt;
            }
            if (std::chrono::steady_clock::now() >= *deadline) {
                limit->timedOut = true;
                kill(-pid, SIGKILL);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (limit->timedOut) {
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return std::nullopt;
        }
    } else {
        while (waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) {
                return std::nullopt;
            }
        }
    }
    if (limit != nullptr && limit->wholeGroup && !waitForGroup(pid, deadline)) {
        limit->timedOut = true;
        return std::nullopt;
    }
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    return 128 + WTERMSIG(status);
}

// Starts a process (searching PATH when `searchPath`) without a shell, with default
// signal handling, an empty signal mask and no file descriptors beyond the standard
// three, and waits for it. Nothing when it cannot be started. With a limit the process
// leads a process group of its own, so that everything it started goes with it.
std::optional<int> spawnAndWait(const std::string& file, bool searchPath,
                                std::vector<std::string> arguments,
                                std::vector<std::string>* environment, int errorOutput = -1,
                                SpawnLimit* limit = nullptr) {
    std::vector<char*> argv = pointers(arguments);
    std::vector<char*> envp;
    if (environment != nullptr) {
        envp = pointers(*environment);
    }
    char** env = environment != nullptr ? envp.data() : environ;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (errorOutput >= 0) {
        posix_spawn_file_actions_adddup2(&actions, errorOutput, STDERR_FILENO);
    }
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    sigset_t allSignals;
    sigfillset(&allSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setsigdefault(&attributes, &allSignals);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (limit != nullptr && limit->ownGroup()) {
        posix_spawnattr_setpgroup(&attributes, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attributes, flags);

    pid_t pid = 0;
    const int started =
        searchPath ? posix_spawnp(&pid, file.c_str(), &actions, &attributes, argv.data(), env)
                   : posix_spawn(&pid, file.c_str(), &actions, &attributes, argv.data(), env);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        return std::nullopt;
    }
    return waitWithin(pid, limit);
}

// Waits until the prefix's Wine server has written the registry and ended. Debian keeps
// the server outside PATH when only the wine package is installed.
// With a limit, the wait stops there (the server itself goes on).
void waitForWineServer(std::chrono::seconds limit = std::chrono::seconds(0)) {
    std::vector<std::string> environment = wineEnvironment();
    SpawnLimit bounded{limit};
    if (spawnAndWait("wineserver", true, {"wineserver", "-w"}, &environment, -1, &bounded) ||
        bounded.timedOut) {
        return;
    }
    for (const char* server :
         {"/usr/lib/wine/wineserver64", "/usr/lib/wine/wineserver32", "/usr/lib/wine/wineserver"}) {
        if (access(server, X_OK) == 0) {
            spawnAndWait(server, false, {server, "-w"}, &environment, -1, &bounded);
            return;
        }
    }
}

// Wine's error output goes to a file rather than a pipe: the programs and the server it
// starts keep it open long after Wine itself has ended. It is read once Wine has ended
// and then passed on to the store's own error output.
class WineErrorOutput {
  public:
    WineErrorOutput() : file_(std::tmpfile()) {}
    ~WineErrorOutput() {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }
    WineErrorOutput(const WineErrorOutput&) = delete;
    WineErrorOutput& operator=(const WineErrorOutput&) = delete;

    int descriptor() const { return file_ != nullptr ? fileno(file_) : -1; }

    // Everything written so far, at most its first mebibyte (Wine's messages about a
    // start come first), also passed on to the store's error output.
    std::string take() {
        std::string text;
        if (file_ == nullptr) {
            return text;
        }
        std::array<char, 8192> buffer{};
        for (off_t at = 0; text.size() < (std::size_t{1} << 20);) {
            const ssize_t got = pread(fileno(file_), buffer.data(), buffer.size(), at);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                break;
            }
            text.append(buffer.data(), static_cast<std::size_t>(got));
            at += got;
        }
        for (std::size_t written = 0; written < text.size();) {
            const ssize_t put = write(STDERR_FILENO, text.data() + written, text.size() - written);
            if (put < 0 && errno == EINTR) {
                continue;
            }
            if (put <= 0) {
                break;
            }
            written += static_cast<std::size_t>(put);
        }
        return text;
    }

  private:
    std::FILE* file_;
};

// The launcher that reports a Windows program's whole exit code, which the build puts
// beside every program that starts Windows programs.
std::string launcherPath() {
    std::error_code error;
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    const fs::path launcher = exe.parent_path() / "quenvo-launch.exe";
    return fs::is_regular_file(launcher, error) ? launcher.string() : std::string();
}

// A file the launcher writes its report into; removed when it goes.
class LauncherReport {
  public:
    LauncherReport() {
        std::string pattern = fs::temp_directory_path().string() + "/quenvo-exit-XXXXXX";
        const int fd = mkstemp(pattern.data());
        if (fd >= 0) {
            close(fd);
            path_ = pattern;
        }
    }
    ~LauncherReport() {
        if (!path_.empty()) {
            unlink(path_.c_str());
        }
    }
    LauncherReport(const LauncherReport&) = delete;
    LauncherReport& operator=(const LauncherReport&) = delete;

    const std::string& path() const { return path_; }

    // "exit <code>" gives the code; "nostart <error>", "timeout" (which sets `timedOut`) and
    // anything else give nothing.
    std::optional<int> exitCode(bool& reported, bool& timedOut) const {
        reported = false;
        std::FILE* file = std::fopen(path_.c_str(), "rb");
        if (file == nullptr) {
            return std::nullopt;
        }
        std::array<char, 64> line{};
        const std::size_t got = std::fread(line.data(), 1, line.size() - 1, file);
        std::fclose(file);
        const std::string_view text(line.data(), got);
        if (text.starts_with("nostart ")) {
            reported = true;
            return std::nullopt;
        }
        if (text.starts_with("timeout")) {
            reported = true;
            timedOut = true;
            return std::nullopt;
        }
        unsigned long code = 0;
        if (!text.starts_with("exit ") || std::sscanf(line.data() + 5, "%lu", &code) != 1 ||
            code > 0xFFFFFFFFUL) {
            return std::nullopt;
        }
        reported = true;
        // Codes such as 0xC0000005 come back as negative numbers, as on Windows.
        return static_cast<int>(static_cast<std::uint32_t>(code));
    }

  private:
    std::string path_;
};

// The parameter text as the Windows program must see it: unchanged, unless an argument
// names a file on the host, which then takes its Windows form.
std::string windowsParameters(const std::string& parameters,
                              const std::vector<std::string>& arguments) {
    std::vector<std::string> mapped;
    bool changed = false;
    for (const auto& argument : arguments) {
        const bool hostFile = namesHostFile(argument);
        mapped.push_back(hostFile ? windowsPathForHostPath(argument) : argument);
        changed = changed || hostFile;
    }
    return changed ? formats::joinCommandLineArguments(mapped) : parameters;
}

// The seconds a launcher is given beyond the program's own limit before it is stopped from
// outside too.
constexpr std::chrono::seconds kLauncherGrace{60};

ProgramEnd runWindowsProgram(const std::string& windowsProgram, const std::string& parameters,
                             std::chrono::seconds limit, WaitFor waitFor) {
    const std::vector<std::string> arguments = formats::splitCommandLineArguments(parameters);
    const std::string launcher = launcherPath();
    std::optional<LauncherReport> report;
    std::vector<std::string> argv{"wine"};
    if (!launcher.empty()) {
        report.emplace();
    }
    if (report && !report->path().empty()) {
        // Wine keeps only the low 8 bits of an exit code (3010 would read 194): the
        // launcher starts the program and writes its whole code into the report.
        argv.push_back(windowsPathForHostPath(launcher));
        // The launcher ends the program and all it started, in a job object, at the limit.
        if (limit.count() > 0) {
            argv.push_back("--limit=" + std::to_string(limit.count()));
        }
        // The launcher follows the program's processes in its job: Wine's own process ends
        // when they all have.
        if (waitFor == WaitFor::AllProcesses) {
            argv.push_back("--all");
        }
        argv.push_back(windowsPathForHostPath(report->path()));
        argv.push_back(windowsProgram);
        if (const std::string text = windowsParameters(parameters, arguments); !text.empty()) {
            argv.push_back(text);
        }
    } else {
        report.reset();
        argv.push_back(windowsProgram);
        for (const auto& argument : arguments) {
            argv.push_back(namesHostFile(argument) ? windowsPathForHostPath(argument) : argument);
        }
    }
    std::vector<std::string> environment = wineEnvironment();
    WineErrorOutput errorOutput;
    SpawnLimit outer;
    if (limit.count() > 0) {
        outer.limit = report ? limit + kLauncherGrace : limit;
    }
    const auto exitCode =
        spawnAndWait("wine", true, std::move(argv), &environment, errorOutput.descriptor(), &outer);
    if (outer.timedOut) {
        ProgramEnd end;
        end.timedOut = true;
        return end;
    }
    if (!exitCode) {
        return {};
    }
    // Read before the server is waited for: a program ended at its limit may have left
    // something running that the job could not reach, and the run must not wait for it.
    bool reported = false;
    bool timedOut = false;
    ProgramEnd end(report ? report->exitCode(reported, timedOut) : std::nullopt);
    end.timedOut = timedOut;
    waitForWineServer(timedOut ? kLauncherGrace : std::chrono::seconds(0));
    const std::string output = errorOutput.take();
    if (reported) {
        return end;
    }
    // The launcher ends with 0 only once its report is written: Wine that ends with 0 and no
    // report ran nothing (a Wine whose loader cannot run here may do so), and a start that
    // never happened is never a success.
    if (report && *exitCode == 0) {
        return {};
    }
    // A start that Wine could not make is a start failure, as on Windows; it never ends
    // with 0. A program that started ends with whatever code it likes.
    if (*exitCode != 0 && wineCouldNotStart(output)) {
        return {};
    }
    return exitCode;
}

} // namespace

std::optional<int> startProgramAndWait(const std::string& program, const std::string& parameters) {
    return startProgramWithin(program, parameters, std::chrono::seconds(0)).exitCode;
}

namespace {

ProgramEnd startWithin(const std::string& program, const std::string& parameters,
                       std::chrono::seconds limit, WaitFor waitFor) {
    if (formats::equalsIgnoringAsciiCase(program, kMsiexec)) {
        return runWindowsProgram(std::string(program), parameters, limit, waitFor);
    }
    std::error_code error;
    const std::string path = fs::absolute(program, error).string();
    struct stat info {};
    if (error || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return {};
    }
    if (beginsWithMz(path)) {
        if (!formats::readPeMachine(path)) {
            return {};
        }
        ProgramEnd end =
            runWindowsProgram(windowsPathForHostPath(path), parameters, limit, waitFor);
        if (!end.exitCode && !end.timedOut) {
            end.startProblem = machineProblem(path);
        }
        return end;
    }
    if ((info.st_mode & S_IXUSR) == 0) {
        chmod(path.c_str(), info.st_mode | S_IXUSR);
    }
    std::vector<std::string> argv{path};
    const std::vector<std::string> arguments = formats::splitCommandLineArguments(parameters);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    SpawnLimit bounded{limit};
    bounded.wholeGroup = waitFor == WaitFor::AllProcesses;
    ProgramEnd end(spawnAndWait(path, false, std::move(argv), nullptr, -1, &bounded));
    end.timedOut = bounded.timedOut;
    return end;
}

} // namespace

ProgramEnd startProgramWithin(const std::string& program, const std::string& parameters,
                              std::chrono::seconds limit, WaitFor waitFor) {
    ProgramEnd end = startWithin(program, parameters, limit, waitFor);
    if (end.timedOut) {
        end.stoppedAfter = limit;
    }
    return end;
}

} // namespace quenvo::platform
