// Downloads N files of M MiB in parallel from nginx on 127.0.0.1 with the store's
// workers, then with `curl --parallel` (and aria2c when installed), and prints wall and CPU
// time ratios and our peak memory; the same run with a SHA-256 list beside the catalogue,
// so that every file is hashed as it is written and checked; then checks that 64
// simultaneous jobs all complete.
// Usage: bench_download [files=8] [mebibytes=100] [rounds=3]
#include "core/download/sha256_list.h"
#include "core/download/uDownload.h"
#include "platform/sha256.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <mutex>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// posix_spawnp below is given this process's environment through it, so children see the same
// PATH.
extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Seconds of elapsed and processor time for one run; Ok turns false on any failed download, wrong
// size or nonzero exit.
struct Figures {
    double Wall = 0;
    double Cpu = 0;
    bool Ok = true;
};

double seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// User plus system time, so work done in kernel calls for sockets and file writes counts too.
double cpuOf(const rusage& usage) {
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Binding to port 0 on loopback makes the kernel choose an unused port; the socket is closed again
// so nginx can bind the same number.
int freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// A connect succeeds only once something accepts on the port, which is how main tells that nginx
// is ready.
bool listening(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return ok;
}

// The argv pointers point into the strings of arguments, so those must outlive the call.
// posix_spawnp searches PATH for argv[0]; a failed spawn gives -1.
pid_t spawn(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    return pid;
}

// Runs a program to its end; wall and CPU time of the child.
Figures runProgram(const std::vector<std::string>& arguments) {
    // The wall time includes starting the program. wait4 gives the resource usage of that child
    // alone, and Ok needs a normal exit with status 0.
    Figures figures;
    const auto start = Clock::now();
    const pid_t pid = spawn(arguments);
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) < 0) {
        figures.Ok = false;
        return figures;
    }
    figures.Wall = std::chrono::duration<double>(Clock::now() - start).count();
    figures.Cpu = cpuOf(usage);
    figures.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return figures;
}

// Returns the file's SHA-256.
std::string writeFile(const fs::path& path, std::size_t mebibytes, unsigned seed) {
    // Fills each mebibyte with bytes from a linear congruential generator, taking the top byte of
    // its state, and hashes exactly the bytes written. The state starts from the seed, so files
    // with different indices differ and the same index gives the same content every time.
    quenvo::platform::Sha256 hash;
    std::vector<char> block(1 << 20);
    std::uint32_t state = seed * 2654435761u + 7;
    std::ofstream out(path, std::ios::binary);
    for (std::size_t m = 0; m < mebibytes; ++m) {
        for (char& byte : block) {
            state = state * 1664525u + 1013904223u;
            byte = static_cast<char>(state >> 24);
        }
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
        hash.update(block.data(), block.size());
    }
    return hash.finishHex();
}

// With a catalogue address, the run fetches the hash list beside it and every download
// must be verified against it.
Figures runWorkers(const std::vector<std::string>& urls, const fs::path& folder,
                   const std::string& catalogue = "") {
    // The folder is emptied first, so sizes checked after the run cannot come from an earlier
    // round's files.
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::mutex mutex;
    std::condition_variable ended;
    std::size_t done = 0;
    bool failed = false;
    // RUSAGE_SELF counts every thread of this process, so the difference below covers all workers
    // together.
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = Clock::now();
    std::shared_ptr<quenvo::Sha256ListFetch> sums;
    // One hash list fetch is started per run and shared by every worker.
    if (!catalogue.empty()) {
        sums = quenvo::Sha256ListFetch::Start(quenvo::Sha256ListUrl(catalogue));
    }
    for (std::size_t i = 0; i < urls.size(); ++i) {
        auto* worker = new quenvo::TDownload();
        worker->Sha256Sums = sums;
        // With a list, a download that completes with an empty CheckNote counts as unverified and
        // fails the run.
        worker->OnDownloadCompleted = [&](quenvo::TDownload& sender) {
            if (sums && sender.CheckNote().empty()) {
                const std::lock_guard lock(mutex);
                std::fprintf(stderr, "not verified: %s\n", sender.TargetFile().c_str());
                failed = true;
            }
        };
        worker->OnDownloadError = [&](quenvo::TDownload&, const std::string& message) {
            const std::lock_guard lock(mutex);
            std::fprintf(stderr, "error: %s\n", message.c_str());
            failed = true;
        };
        // Every worker reports its end here, and the wait below returns once the count reaches the
        // number of addresses; with no addresses it returns at once.
        worker->OnTerminate = [&](quenvo::TDownload&) {
            const std::lock_guard lock(mutex);
            ++done;
            ended.notify_all();
        };
        worker->Download(urls[i], (folder / ("f" + std::to_string(i) + ".bin")).string());
    }
    {
        std::unique_lock lock(mutex);
        ended.wait(lock, [&] { return done == urls.size(); });
    }
    Figures figures;
    figures.Wall = std::chrono::duration<double>(Clock::now() - start).count();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    figures.Cpu = cpuOf(after) - cpuOf(before);
    figures.Ok = !failed;
    // Workers free themselves just after their last event.
    quenvo::TDownload::WaitUntilNoneLive(std::chrono::seconds(5));
    return figures;
}

// On error file_size returns the largest uintmax_t, which never equals size, so a missing file
// counts as a mismatch.
bool sameSizes(const fs::path& folder, std::size_t count, std::uintmax_t size) {
    for (std::size_t i = 0; i < count; ++i) {
        std::error_code error;
        if (fs::file_size(folder / ("f" + std::to_string(i) + ".bin"), error) != size) {
            return false;
        }
    }
    return true;
}

// Checks each PATH entry for an executable of that name. For "/usr/bin:/bin" it tries
// /usr/bin/aria2c, then /bin/aria2c; after the last entry begin passes the string's size and the
// loop ends. An unset PATH tries only "/aria2c".
bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string entries = path != nullptr ? path : "";
    std::size_t begin = 0;
    while (begin <= entries.size()) {
        const std::size_t end = std::min(entries.find(':', begin), entries.size());
        if (access((entries.substr(begin, end - begin) + "/" + program).c_str(), X_OK) == 0) {
            return true;
        }
        begin = end + 1;
    }
    return false;
}

// Keeps the wall and processor time of the fastest run together; Ok stays true only if every run
// was Ok. It needs at least one run.
Figures best(const std::vector<Figures>& runs) {
    Figures result = runs.front();
    for (const Figures& run : runs) {
        result.Ok = result.Ok && run.Ok;
        if (run.Wall < result.Wall) {
            result.Wall = run.Wall;
            result.Cpu = run.Cpu;
        }
    }
    return result;
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 8;
    const std::size_t mebibytes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 100;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
    // Bytes per file: 100 MiB gives 104857600.
    const std::uintmax_t size = mebibytes << 20;

    // mkdtemp replaces the XXXXXX in place, so pattern then holds the new folder's name.
    char pattern[] = "/tmp/quenvo-bench-download-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        return 1;
    }
    const fs::path root = pattern;
    const fs::path www = root / "www";
    fs::create_directories(www / "many");
    fs::create_directories(root / "nginx");
    {
        // Lines of hash, two spaces and file name. No catalogue file is written: the checked run
        // passes only the catalogue's address, from which Sha256ListUrl gives the list's.
        std::ofstream list(www / "bdzal12.sha256");
        for (std::size_t i = 0; i < count; ++i) {
            const std::string name = "f" + std::to_string(i) + ".bin";
            list << writeFile(www / name, mebibytes, static_cast<unsigned>(i)) << "  " << name
                 << "\n";
        }
    }
    // Sixty-four smaller files for the test of many simultaneous jobs, kept apart from the timed
    // ones.
    for (int i = 0; i < 64; ++i) {
        writeFile(www / "many" / ("f" + std::to_string(i) + ".bin"), 4, static_cast<unsigned>(i));
    }
    const int port = freePort();
    {
        std::ofstream conf(root / "nginx.conf");
        const std::string r = root.string();
        // The workers run as this user, who can read the private folder (a root master
        // would hand them to "nobody").
        const passwd* user = getpwuid(getuid());
        const group* userGroup = getgrgid(getgid());
        // If either lookup fails no user line is written.
        if (user != nullptr && userGroup != nullptr) {
            conf << "user " << user->pw_name << " " << userGroup->gr_name << ";\n";
        }
        // The pid file, error log and every temporary path lie under root, so nginx writes nothing
        // outside the temporary folder.
        conf << "worker_processes 1;\npid " << r << "/nginx/nginx.pid;\nerror_log " << r
             << "/nginx/error.log;\nevents { worker_connections 256; }\nhttp {\n"
             << "  access_log off; sendfile on;\n  client_body_temp_path " << r
             << "/nginx/body;\n  proxy_temp_path " << r << "/nginx/proxy;\n  fastcgi_temp_path "
             << r << "/nginx/fastcgi;\n  uwsgi_temp_path " << r << "/nginx/uwsgi;\n"
             << "  scgi_temp_path " << r
             << "/nginx/scgi;\n  default_type application/octet-stream;\n"
             << "  server { listen 127.0.0.1:" << port << "; root " << www.string() << "; }\n}\n";
    }
    // "daemon off;" keeps nginx in the foreground, so the pid returned is the server's own and can
    // be signalled and reaped at the end.
    const pid_t nginx = spawn({"nginx", "-p", (root / "nginx").string(), "-c",
                               (root / "nginx.conf").string(), "-g", "daemon off;"});
    // Polls for at most 200 times 10 ms, about two seconds.
    for (int i = 0; i < 200 && !listening(port); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (nginx < 0 || !listening(port)) {
        std::fprintf(stderr, "nginx did not start\n");
        return 1;
    }

    const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";
    std::vector<std::string> urls;
    // -f makes curl fail on an HTTP error status, and --parallel-max equal to count runs every
    // transfer at once, like one worker per file.
    std::vector<std::string> curlCommand = {
        "curl", "--parallel", "--parallel-max", std::to_string(count), "-s", "--no-progress-meter",
        "-f"};
    // -Z takes every address as its own download and -x 1 keeps one connection per server, so
    // aria2c also fetches one file per connection.
    std::vector<std::string> aria2Command = {"aria2c",
                                             "-q",
                                             "-Z",
                                             "-j",
                                             std::to_string(count),
                                             "-x",
                                             "1",
                                             "--file-allocation=none",
                                             "--allow-overwrite=true",
                                             "-d",
                                             (root / "aria2").string()};
    for (std::size_t i = 0; i < count; ++i) {
        const std::string name = "f" + std::to_string(i) + ".bin";
        urls.push_back(base + name);
        curlCommand.insert(curlCommand.end(), {"-o", (root / "curl" / name).string(), base + name});
        aria2Command.push_back(base + name);
    }
    const bool haveAria2 = onPath("aria2c");

    rusage baseline{};
    getrusage(RUSAGE_SELF, &baseline);
    std::vector<Figures> ours;
    std::vector<Figures> checked;
    std::vector<Figures> curl;
    std::vector<Figures> aria2;
    // Each round runs the plain workers, the checked workers, curl and aria2c in that order; both
    // worker runs use one folder, which runWorkers empties.
    for (int round = 0; round < rounds; ++round) {
        ours.push_back(runWorkers(urls, root / "ours"));
        ours.back().Ok = ours.back().Ok && sameSizes(root / "ours", count, size);
        checked.push_back(runWorkers(urls, root / "ours", base + "bdzal12.json"));
        checked.back().Ok = checked.back().Ok && sameSizes(root / "ours", count, size);
        // curl does not empty its folder, so it is recreated here before each round.
        fs::remove_all(root / "curl");
        fs::create_directories(root / "curl");
        curl.push_back(runProgram(curlCommand));
        curl.back().Ok = curl.back().Ok && sameSizes(root / "curl", count, size);
        if (haveAria2) {
            fs::remove_all(root / "aria2");
            fs::create_directories(root / "aria2");
            aria2.push_back(runProgram(aria2Command));
            aria2.back().Ok = aria2.back().Ok && sameSizes(root / "aria2", count, size);
        }
    }
    // Taken before the 64-job run, so the peak covers only the timed rounds.
    rusage peak{};
    getrusage(RUSAGE_SELF, &peak);

    std::vector<std::string> many;
    for (int i = 0; i < 64; ++i) {
        many.push_back(base + "many/f" + std::to_string(i) + ".bin");
    }
    Figures sixtyFour = runWorkers(many, root / "many");
    sixtyFour.Ok = sixtyFour.Ok && sameSizes(root / "many", 64, 4u << 20);

    // SIGQUIT asks nginx to stop gracefully; waitpid reaps it before its folder is removed.
    kill(nginx, SIGQUIT);
    waitpid(nginx, nullptr, 0);
    fs::remove_all(root);

    const Figures o = best(ours);
    const Figures h = best(checked);
    const Figures c = best(curl);
    std::printf("%zu files of %zu MiB, best of %d rounds\n", count, mebibytes, rounds);
    std::printf("ours : wall %.3f s, cpu %.3f s%s\n", o.Wall, o.Cpu, o.Ok ? "" : " (FAILED)");
    std::printf("ours with SHA-256 list: wall %.3f s, cpu %.3f s%s\n", h.Wall, h.Cpu,
                h.Ok ? "" : " (FAILED)");
    std::printf("curl : wall %.3f s, cpu %.3f s%s\n", c.Wall, c.Cpu, c.Ok ? "" : " (FAILED)");
    std::printf("ratio ours/curl: wall %.3f, cpu %.3f\n", o.Wall / c.Wall, o.Cpu / c.Cpu);
    std::printf("ratio checked/ours: wall %.3f, cpu %.3f; checked/curl: wall %.3f, cpu %.3f\n",
                h.Wall / o.Wall, h.Cpu / o.Cpu, h.Wall / c.Wall, h.Cpu / c.Cpu);
    if (haveAria2) {
        const Figures a = best(aria2);
        std::printf("aria2c: wall %.3f s, cpu %.3f s%s; ratio ours/aria2c: wall %.3f, cpu %.3f\n",
                    a.Wall, a.Cpu, a.Ok ? "" : " (FAILED)", o.Wall / a.Wall, o.Cpu / a.Cpu);
    } else {
        std::printf("aria2c: not installed, skipped\n");
    }
    // ru_maxrss is in KiB on Linux. The growth is shared among count workers: 16000 KiB more for 8
    // files gives 2000 KiB each, including the checked rounds.
    std::printf("peak memory: %ld KiB before the runs, %ld KiB after (%.0f KiB per worker)\n",
                baseline.ru_maxrss, peak.ru_maxrss,
                static_cast<double>(peak.ru_maxrss - baseline.ru_maxrss) /
                    static_cast<double>(count));
    std::printf("64 simultaneous jobs of 4 MiB: %s in %.3f s\n",
                sixtyFour.Ok ? "all complete" : "FAILED", sixtyFour.Wall);
    // Only the plain, checked, curl and 64-job results decide the exit status; a failed aria2c run
    // is printed but does not.
    return o.Ok && h.Ok && c.Ok && sixtyFour.Ok ? 0 : 1;
}
