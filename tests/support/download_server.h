// An HTTP server on 127.0.0.1 for the download tests: files with byte ranges, answers
// without a length, redirects, dropped connections, slow and stalled bodies. It records
// the "Range" and "User-Agent" headers of every request.
#pragma once

#include "support/http_server.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace quenvo::test {

struct SeenRequest {
    std::string Path;
    std::string Range;
    std::string UserAgent;
};

class DownloadServer {
  public:
    // Paths, each followed by a file name set with `setFile`:
    //   /file/    the file, honouring one "bytes=a-b" range with 206
    //   /whole/   the file, always 200 with the whole body (a range is ignored)
    //   /nolength/ the file without "Content-Length"
    //   /redirect/ 302 to /file/
    //   /drop/    announces the whole length, sends half, drops the connection
    //   /slow/    the file in 1 KiB pieces, one every 20 ms
    //   /stall/   announces the length, sends 1 byte, then nothing until `release`
    //   /announce/<n> a file of n bytes (any size, none of it stored) whose body, from the
    //             start or from a "bytes=a-b" range with 206, comes 1 KiB every 50 ms
    //             for 1.5 s and is then dropped
    explicit DownloadServer(HttpServer::Kind kind = HttpServer::Kind::Plain);
    ~DownloadServer();

    void setFile(const std::string& name, std::string content);
    std::string url(const std::string& path) const { return server_.url(path); }
    std::vector<SeenRequest> requests() const;
    // Ends every stalled body.
    void release() { released_.store(true); }

    // A deterministic body of `size` bytes that differs from its neighbours.
    static std::string Body(std::size_t size, unsigned seed = 1);

  private:
    std::string file(const std::string& name) const;
    void record(const httplib::Request& request);

    HttpServer server_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> files_;
    std::vector<SeenRequest> requests_;
    std::atomic<bool> released_{false};
};

} // namespace quenvo::test
