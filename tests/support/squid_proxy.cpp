#include "support/squid_proxy.h"

#include "support/http_server.h"
#include "support/sandbox.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <pwd.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace quenvo::test {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kStartLimit = 30s;
constexpr auto kLogLimit = 20s;

bool Accepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool connected =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return connected;
}

// True when the child has ended (and is reaped).
bool Ended(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

// Squid refuses to run as root: started by root it becomes this user, which must reach its
// folder. Started by anyone else it stays that user, and names it.
std::string EffectiveUser(const std::string& folder) {
    if (geteuid() != 0) {
        const passwd* self = getpwuid(geteuid());
        return self != nullptr ? self->pw_name : std::string();
    }
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) {
        throw std::runtime_error("Squid started by root needs the user \"nobody\"");
    }
    if (chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
        throw std::runtime_error("cannot give " + folder + " to nobody");
    }
    // The test's own folder is private to root: nobody may pass through it, not read it.
    fs::permissions(fs::path(folder).parent_path(), fs::perms::others_exec, fs::perm_options::add);
    return nobody->pw_name;
}

std::string Configuration(const std::string& folder, int port, const std::vector<int>& ports,
                          const std::string& user) {
    std::ostringstream portsText;
    for (const int allowed : ports) {
        portsText << ' ' << allowed;
    }
    std::ostringstream conf;
    conf << "http_port 127.0.0.1:" << port << "\n"
         << "acl test_clients src 127.0.0.1/32\n"
         << "acl test_servers dst 127.0.0.1/32\n"
         << "acl test_ports port" << portsText.str()
         << "\n"
         // No rule keeps CONNECT to port 443 as Squid's shipped configuration does: the test
         // servers listen on ports of their own.
         << "http_access allow test_clients test_servers test_ports\n"
         << "http_access deny all\n"
         << "cache deny all\n"
         << "access_log stdio:" << folder << "/access.log\n"
         << "buffered_logs off\n"
         << "cache_log " << folder << "/cache.log\n"
         << "cache_store_log none\n"
         << "pid_filename " << folder << "/squid.pid\n"
         << "coredump_dir " << folder << "\n"
         << "netdb_filename none\n"
         << "pinger_enable off\n"
         << "visible_hostname quenvo-test-proxy\n"
         << "shutdown_lifetime 0 seconds\n";
    if (!user.empty()) {
        conf << "cache_effective_user " << user << "\n";
    }
    return conf.str();
}

std::optional<ProxyAccess> ParseAccess(const std::string& line) {
    // time elapsed client result/status bytes method url user hierarchy type
    std::istringstream fields(line);
    std::string time;
    std::string elapsed;
    std::string client;
    ProxyAccess access;
    if (!(fields >> time >> elapsed >> client >> access.Result >> access.Bytes >> access.Method >>
          access.Url)) {
        return std::nullopt;
    }
    // A connection closed before it asked for anything, as the check that Squid listens.
    if (access.Method == "-") {
        return std::nullopt;
    }
    return access;
}

} // namespace

std::optional<std::string> SquidProxy::Program() {
    // Debian puts it in /usr/sbin, which a user's PATH may leave out.
    std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    path += ":/usr/sbin:/usr/local/sbin";
    std::istringstream folders(path);
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::string candidate = (fs::path(folder) / "squid").string();
        if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::nullopt;
}

SquidProxy::SquidProxy(const std::string& folder, const std::vector<int>& ports) : folder_(folder) {
    fs::create_directories(folder_);
    // A port found free may be taken before Squid binds it; Squid then ends at once.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (start(ports)) {
            return;
        }
    }
    throw std::runtime_error("Squid did not start:\n" + diagnostics());
}

SquidProxy::~SquidProxy() {
    stop();
}

std::string SquidProxy::url() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

bool SquidProxy::start(const std::vector<int>& ports) {
    const auto program = Program();
    if (!program) {
        throw std::runtime_error("squid is not installed");
    }
    port_ = ClosedPort();
    const std::string user = EffectiveUser(folder_);
    const std::string conf = folder_ + "/squid.conf";
    std::ofstream(conf) << Configuration(folder_, port_, ports, user);
    fs::permissions(conf, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);

    const std::string output = folder_ + "/squid.out";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // -N: in the foreground, one process, which the test ends itself.
    std::vector<std::string> argv{*program, "-N", "-f", conf};
    std::vector<char*> args;
    for (auto& arg : argv) {
        args.push_back(arg.data());
    }
    args.push_back(nullptr);
    const int spawned =
        posix_spawn(&pid_, program->c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + *program);
    }
    const auto limit = std::chrono::steady_clock::now() + kStartLimit;
    while (std::chrono::steady_clock::now() < limit) {
        if (Ended(pid_)) {
            pid_ = -1;
            return false;
        }
        if (Accepts(port_)) {
            return true;
        }
        std::this_thread::sleep_for(20ms);
    }
    stop();
    throw std::runtime_error("Squid did not listen on port " + std::to_string(port_) + ":\n" +
                             diagnostics());
}

void SquidProxy::stop() {
    if (pid_ <= 0) {
        return;
    }
    // With shutdown_lifetime 0 Squid ends at once on SIGTERM; a Squid that hangs is killed.
    kill(pid_, SIGTERM);
    const auto limit = std::chrono::steady_clock::now() + 10s;
    while (!Ended(pid_)) {
        if (std::chrono::steady_clock::now() >= limit) {
            kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(20ms);
    }
    pid_ = -1;
}

std::string SquidProxy::diagnostics() const {
    std::string text;
    for (const char* name : {"squid.out", "cache.log"}) {
        const std::string path = folder_ + "/" + name;
        if (fs::exists(path)) {
            text += std::string("--- ") + name + "\n" + ReadFile(path);
        }
    }
    return text;
}

std::vector<ProxyAccess> SquidProxy::accessLog() const {
    std::vector<ProxyAccess> lines;
    std::ifstream log(folder_ + "/access.log");
    std::string line;
    while (std::getline(log, line)) {
        if (auto access = ParseAccess(line)) {
            lines.push_back(std::move(*access));
        }
    }
    return lines;
}

std::vector<ProxyAccess> SquidProxy::waitForAccessLog(
    const std::function<bool(const std::vector<ProxyAccess>&)>& done) const {
    const auto limit = std::chrono::steady_clock::now() + kLogLimit;
    auto lines = accessLog();
    while (!done(lines) && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(20ms);
        lines = accessLog();
    }
    return lines;
}

} // namespace quenvo::test
