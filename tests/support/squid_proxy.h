// Squid from the system's packages as a forward proxy on 127.0.0.1, started by a test with
// a configuration of its own and every file of its run (configuration, logs, pid) in the
// test's folder. It needs no root: run as root, Squid drops to "nobody".
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quenvo::test {

// One line of Squid's access log (its native format).
struct ProxyAccess {
    // TCP_TUNNEL/200, TCP_MISS/200...
    std::string Result;
    // Bytes sent to the client.
    std::int64_t Bytes = 0;
    // CONNECT, GET...
    std::string Method;
    // "127.0.0.1:<port>" for a CONNECT, the whole address for the others.
    std::string Url;
};

class SquidProxy {
  public:
    // The squid program, or nothing when it is not installed.
    static std::optional<std::string> Program();

    // Starts Squid with its files in `folder` (made if missing). Clients on 127.0.0.1 may
    // reach 127.0.0.1 on `ports`, plain or through a CONNECT tunnel, and nothing else.
    // Returns once Squid accepts connections; throws when it does not come up.
    SquidProxy(const std::string& folder, const std::vector<int>& ports);
    ~SquidProxy();
    SquidProxy(const SquidProxy&) = delete;
    SquidProxy& operator=(const SquidProxy&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port>", as https_proxy and http_proxy name it.
    std::string url() const;

    // The access log's requests as they stand (connections that asked for nothing left
    // out). Squid writes a tunnel's line when the tunnel closes.
    std::vector<ProxyAccess> accessLog() const;
    // The access log once `done` holds for it, or as it stands after 20 seconds.
    std::vector<ProxyAccess>
    waitForAccessLog(const std::function<bool(const std::vector<ProxyAccess>&)>& done) const;

  private:
    // One attempt on a port found free; false when Squid ended before it listened.
    bool start(const std::vector<int>& ports);
    void stop();
    std::string diagnostics() const;

    std::string folder_;
    int port_ = 0;
    pid_t pid_ = -1;
};

} // namespace quenvo::test
