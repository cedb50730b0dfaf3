// A real HTTP (or HTTPS) server on 127.0.0.1 with a free port, running in the test
// process, for the transfer tests. Handlers are cpp-httplib's.
#pragma once

#include <memory>
#include <string>
#include <thread>

// The library's header is costly to compile: only the tests that register handlers of their
// own include it.
namespace httplib {
class Server;
}

namespace quenvo::test {

class HttpServer {
  public:
    enum class Kind { Plain, Tls };

    explicit HttpServer(Kind kind = Kind::Plain);
    // False in the Windows build, which has no OpenSSL to serve TLS with.
    static bool canServeTls();
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Register handlers before `start`.
    httplib::Server& server() { return *server_; }
    void start();
    void stop();

    int port() const { return port_; }
    // "http://127.0.0.1:<port>" + path (or https for a TLS server).
    std::string url(const std::string& path) const;

    // The CA that signed the TLS server's certificate.
    static std::string caFile();

  private:
    Kind kind_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
};

// A port on 127.0.0.1 where nothing listens.
int ClosedPort();

} // namespace quenvo::test
