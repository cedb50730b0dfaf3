// An HTTP server on 127.0.0.1 for the download tests: files with byte ranges, answers
// without a length, redirects, dropped connections, slow and stalled bodies. It records
// the "Range" and "User-Agent" headers of every request.
#pragma once

#include "support/http_server.h"

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace httplib {
struct Request;
}

namespace quenvo::test {

struct SeenRequest {
    std::string Path;
    std::string Range;
    std::string UserAgent;
    std::string IfRange;
};

// What one transfer of a /faulty/ file meets instead of the file.
struct Fault {
    // An answer with this status and no body; 0: the file's answer, maybe cut short.
    int Status = 0;
    std::string RetryAfter;
    // The bytes of the body sent before the connection drops; npos: all of them.
    std::size_t CutAfter = std::string::npos;
    // After those bytes, nothing until the client gives up (or three seconds have passed).
    bool Stall = false;
    // The whole file with 200, whatever range was asked for.
    bool IgnoreRange = false;
    // A range answered from this many bytes away from where it was asked to begin.
    std::int64_t RangeShift = 0;
    // A range answered with 206 but no Content-Range.
    bool NoContentRange = false;
    // This many bytes more than the file, without a length (chunked).
    std::size_t Overflow = 0;
    // Once this transfer has been answered, the file is replaced by this content.
    std::optional<std::string> ThenServe;

    static Fault status(int code, std::string retryAfter = {}) {
        Fault fault;
        fault.Status = code;
        fault.RetryAfter = std::move(retryAfter);
        return fault;
    }
    static Fault cut(std::size_t after) {
        Fault fault;
        fault.CutAfter = after;
        return fault;
    }
    static Fault stall(std::size_t after) {
        Fault fault = cut(after);
        fault.Stall = true;
        return fault;
    }
    static Fault shiftedRange(std::int64_t shift) {
        Fault fault;
        fault.RangeShift = shift;
        return fault;
    }
    static Fault withoutContentRange() {
        Fault fault;
        fault.NoContentRange = true;
        return fault;
    }
    static Fault overflowing(std::size_t extra) {
        Fault fault;
        fault.Overflow = extra;
        return fault;
    }
    static Fault replacedAfterCut(std::size_t after, std::string content) {
        Fault fault = cut(after);
        fault.ThenServe = std::move(content);
        return fault;
    }
    static Fault wholeFile(std::size_t cutAfter = std::string::npos) {
        Fault fault = cut(cutAfter);
        fault.IgnoreRange = true;
        return fault;
    }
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
    //   /faulty/  as /file/, with an ETag (the file's hash) that an "If-Range" must match
    //             for a range to be honoured, but each transfer first meets the next fault
    //             set with `setFaults`; the worker's size probe (a request without a
    //             User-Agent) meets none and gets the file's answer
    explicit DownloadServer(HttpServer::Kind kind = HttpServer::Kind::Plain);
    ~DownloadServer();

    void setFile(const std::string& name, std::string content);
    // The faults that the next transfers of /faulty/<name> meet, one each, in order.
    void setFaults(const std::string& name, std::vector<Fault> faults);
    std::string url(const std::string& path) const { return server_.url(path); }
    std::vector<SeenRequest> requests() const;
    // The requests for `path` that carry a User-Agent: the transfers, without the probe.
    std::vector<SeenRequest> transfers(const std::string& path) const;
    // Ends every stalled body.
    void release() { released_.store(true); }

    // A deterministic body of `size` bytes that differs from its neighbours.
    static std::string Body(std::size_t size, unsigned seed = 1);

  private:
    std::string file(const std::string& name) const;
    // The next fault for a transfer of `name`, if one is left.
    std::optional<Fault> nextFault(const std::string& name);
    void record(const httplib::Request& request);

    HttpServer server_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> files_;
    std::map<std::string, std::deque<Fault>> faults_;
    std::vector<SeenRequest> requests_;
    std::atomic<bool> released_{false};
};

} // namespace quenvo::test
