#include "support/http_server.h"

#include <chrono>
#include <httplib.h>
#include <stdexcept>

namespace quenvo::test {

HttpServer::HttpServer(Kind kind) : kind_(kind) {
    if (kind_ == Kind::Tls) {
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
        const std::string dir = QUENVO_TEST_CERT_DIR;
        server_ = std::make_unique<httplib::SSLServer>((dir + "/server.pem").c_str(),
                                                       (dir + "/server.key").c_str());
#else
        // The Windows build has no OpenSSL to serve TLS with; its HTTPS runs against nginx.
        throw std::runtime_error("this build has no TLS test server");
#endif
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
}

bool HttpServer::canServeTls() {
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
    return true;
#else
    return false;
#endif
}

HttpServer::~HttpServer() {
    stop();
}

void HttpServer::start() {
    // cpp-httplib returns the port the system chose, or a negative value when it could not bind.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        throw std::runtime_error("cannot bind the test server");
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // The socket already listens after bind; wait only for the accept loop to run.
    while (!server_->is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void HttpServer::stop() {
    // Without a running thread there is nothing to stop, so a second `stop`, or one before
    // `start`, does nothing.
    if (thread_.joinable()) {
        server_->stop();
        thread_.join();
    }
}

std::string HttpServer::url(const std::string& path) const {
    return std::string(kind_ == Kind::Tls ? "https" : "http") +
           "://127.0.0.1:" + std::to_string(port_) + path;
}

std::string HttpServer::caFile() {
    return std::string(QUENVO_TEST_CERT_DIR) + "/ca.pem";
}

// httplib.h brings the socket calls of either system.
int ClosedPort() {
    const socket_t fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    auto* name = reinterpret_cast<sockaddr*>(&address);
    // The address keeps port 0, so the system picks a free port, which getsockname then reads back
    // into `address`.
    const bool bound = bind(fd, name, static_cast<socklen_t>(sizeof(address))) == 0 &&
                       getsockname(fd, name, &length) == 0;
    if (!bound) {
        httplib::detail::close_socket(fd);
        throw std::runtime_error("cannot find a free port");
    }
    const int port = ntohs(address.sin_port);
    // Closing the socket leaves nothing listening on the port, though another socket may take it
    // later.
    httplib::detail::close_socket(fd);
    return port;
}

} // namespace quenvo::test
