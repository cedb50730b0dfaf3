// A Wine prefix starts when its wineserver does: that start runs wineboot, which carries out
// the renames and deletions queued for a restart. The wineserver works in a folder named by
// the prefix's device and inode ("server-<dev>-<inode>", in hex), which tells whose it is.
#include "platform/boot_time.h"
#include "platform/wine_prefix.h"

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace quenvo::platform {

namespace {

// The host's start, in seconds since the epoch ("btime" of /proc/stat).
std::optional<long long> hostBootSeconds() {
    std::ifstream stat("/proc/stat");
    std::string word;
    while (stat >> word) {
        if (word == "btime") {
            long long seconds = 0;
            if (stat >> seconds) {
                return seconds;
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// When a process started, in clock ticks after the host's start (field 22 of its stat).
std::optional<unsigned long long> processStartTicks(const std::string& pid) {
    std::ifstream file("/proc/" + pid + "/stat");
    std::string line;
    if (!std::getline(file, line)) {
        return std::nullopt;
    }
    // The command name may hold spaces and parentheses: fields count from its last ')'.
    const std::size_t nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields(line.substr(nameEnd + 1));
    std::string field;
    // After the name: state is field 3, start time field 22.
    for (int number = 3; number < 22; ++number) {
        if (!(fields >> field)) {
            return std::nullopt;
        }
    }
    unsigned long long ticks = 0;
    if (!(fields >> ticks)) {
        return std::nullopt;
    }
    return ticks;
}

// The name of the folder the prefix's wineserver works in.
std::optional<std::string> serverFolderName() {
    struct stat prefix {};
    if (::stat(winePrefix().c_str(), &prefix) != 0) {
        return std::nullopt;
    }
    char name[64];
    std::snprintf(name, sizeof(name), "server-%llx-%llx",
                  static_cast<unsigned long long>(prefix.st_dev),
                  static_cast<unsigned long long>(prefix.st_ino));
    return std::string(name);
}

bool worksIn(const std::string& pid, const std::string& folderName) {
    std::string target(4096, '\0');
    const ssize_t length =
        readlink(("/proc/" + pid + "/cwd").c_str(), target.data(), target.size() - 1);
    if (length <= 0) {
        return false;
    }
    target.resize(static_cast<std::size_t>(length));
    return target.size() > folderName.size() && target.ends_with("/" + folderName);
}

} // namespace

std::optional<std::chrono::system_clock::time_point> machineBootTime() {
    const auto now = std::chrono::system_clock::now();
    const std::optional<std::string> folderName = serverFolderName();
    if (!folderName) {
        // No prefix yet: its first program starts it.
        return now;
    }
    const std::optional<long long> hostBoot = hostBootSeconds();
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    DIR* processes = opendir("/proc");
    if (processes == nullptr || !hostBoot || ticksPerSecond <= 0) {
        if (processes != nullptr) {
            closedir(processes);
        }
        return std::nullopt;
    }
    std::optional<std::chrono::system_clock::time_point> started;
    while (const dirent* entry = readdir(processes)) {
        const std::string pid = entry->d_name;
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos ||
            !worksIn(pid, *folderName)) {
            continue;
        }
        if (const std::optional<unsigned long long> ticks = processStartTicks(pid)) {
            const auto at = std::chrono::system_clock::time_point(std::chrono::seconds(*hostBoot)) +
                            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                std::chrono::duration<double>(static_cast<double>(*ticks) /
                                                              static_cast<double>(ticksPerSecond)));
            started = started ? std::min(*started, at) : at;
        }
    }
    closedir(processes);
    // Without a running wineserver the prefix is shut down.
    return started ? *started : now;
}

} // namespace quenvo::platform
