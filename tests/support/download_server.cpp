/*
 * Runs an HTTP test server whose routes each serve a named file from a shared table in their own
 * way: by range, whole, without a length, through a redirect, cut short, slowed, stalled,
 * announced far larger than sent, or shaped by a queue of per-file faults. Tests fill the table
 * with setFile and setFaults before the client fetches. Each handler records its request first, so
 * requests() and transfers() show what reached the server. One mutex guards the files, the fault
 * queues and the request log, because handlers run on the server's own threads. The stall loops
 * wait on released_.
 */
#include "support/download_server.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <httplib.h>
#include <memory>
#include <thread>

namespace quenvo::test {

namespace {

// The library slices bodies by the request's ranges itself; these handlers answer ranges
// on their own terms, so that a test can also see a range answered with the whole body.
void answerRangesOurselves(const httplib::Request& request) {
    // Emptying the parsed ranges stops the library from slicing the body, so each handler sets the
    // status and Content-Range itself.
    const_cast<httplib::Request&>(request).ranges.clear();
}

// Takes only the first number after "bytes=": stoul stops at the dash, so "bytes=10-" and
// "bytes=10-19" both give 10. A start at or past the end, or any range on an empty body, returns
// false and the whole body is sent with status 200.
bool parseRange(const std::string& header, std::size_t size, std::size_t& start) {
    if (header.rfind("bytes=", 0) != 0) {
        return false;
    }
    try {
        start = std::stoul(header.substr(6));
    } catch (const std::exception&) {
        return false;
    }
    return start < size;
}

std::string entityTag(const std::string& body) {
    // The tag changes whenever the content changes, so a test that swaps a file makes an old
    // If-Range stop matching.
    return "\"" + std::to_string(std::hash<std::string>{}(body)) + "\"";
}

} // namespace

DownloadServer::DownloadServer(HttpServer::Kind kind) : server_(kind) {
    httplib::Server& http = server_.server();
    http.Get(R"(/file/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
        record(req);
        answerRangesOurselves(req);
        // An unknown name is served as an empty body.
        const std::string body = file(req.matches[1]);
        std::size_t start = 0;
        // Example: a 20-byte body with Range "bytes=10-" gets 206, "Content-Range: bytes 10-19/20"
        // and the last 10 bytes.
        if (req.has_header("Range") &&
            parseRange(req.get_header_value("Range"), body.size(), start)) {
            res.status = 206;
            res.set_header("Content-Range", "bytes " + std::to_string(start) + "-" +
                                                std::to_string(body.size() - 1) + "/" +
                                                std::to_string(body.size()));
            res.set_content(body.substr(start), "application/octet-stream");
            return;
        }
        res.set_content(body, "application/octet-stream");
    });
    http.Get(R"(/whole/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
        record(req);
        answerRangesOurselves(req);
        // This route ignores Range and always answers 200 with the whole file.
        res.status = 200;
        res.set_content(file(req.matches[1]), "application/octet-stream");
    });
    http.Get(R"(/nolength/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
        record(req);
        answerRangesOurselves(req);
        auto body = std::make_shared<std::string>(file(req.matches[1]));
        // A chunked reply carries no Content-Length; the rest of the body goes out in one write,
        // then the stream is ended.
        res.set_chunked_content_provider(
            "application/octet-stream", [body](std::size_t offset, httplib::DataSink& sink) {
                if (offset < body->size()) {
                    sink.write(body->data() + offset, body->size() - offset);
                }
                sink.done();
                return true;
            });
    });
    http.Get(R"(/redirect/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
        record(req);
        // Points at the /file/ route, so a ranged request that follows the redirect is answered
        // there.
        res.set_redirect("/file/" + req.matches[1].str(), 302);
    });
    http.Get(R"(/drop/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
        record(req);
        answerRangesOurselves(req);
        auto body = std::make_shared<std::string>(file(req.matches[1]));
        // Announces the full size but sends only the first half before returning false to drop the
        // connection; a 10-byte file stops after 5 bytes.
        res.set_content_provider(body->size(), "application/octet-stream",
                                 [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     const std::size_t half = body->size() / 2;
                                     if (offset < half) {
                                         sink.write(body->data() + offset, half - offset);
                                         return true;
                                     }
                                     return false;
                                 });
    });
    http.Get(R"(/slow/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
        record(req);
        answerRangesOurselves(req);
        auto body = std::make_shared<std::string>(file(req.matches[1]));
        res.set_content_provider(
            body->size(), "application/octet-stream",
            [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                // At most 1024 bytes per call with a 20 ms pause, so a 10 KB file takes at least
                // about 200 ms.
                return sink.write(body->data() + offset, std::min<std::size_t>(length, 1024));
            });
    });
    http.Get(R"(/stall/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
        record(req);
        answerRangesOurselves(req);
        auto body = std::make_shared<std::string>(file(req.matches[1]));
        res.set_content_provider(
            body->size(), "application/octet-stream",
            [this, body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                if (offset == 0) {
                    // Sends one byte, then holds the connection until released_ is set and drops
                    // it without sending more.
                    return sink.write(body->data(), 1);
                }
                while (!released_.load()) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                return false;
            });
    });
    http.Get(R"(/announce/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
        record(req);
        answerRangesOurselves(req);
        // The path's number is the size the reply declares, less any range start. The bytes are
        // 'z' filler in 1024-byte pieces every 50 ms, ending at 30 KB, so /announce/1048576
        // promises 1 MB and stops after about 1.5 s.
        const std::size_t size = std::stoull(req.matches[1]);
        std::size_t start = 0;
        if (req.has_header("Range") && parseRange(req.get_header_value("Range"), size, start)) {
            res.status = 206;
            res.set_header("Content-Range", "bytes " + std::to_string(start) + "-" +
                                                std::to_string(size - 1) + "/" +
                                                std::to_string(size));
        }
        res.set_content_provider(size - start, "application/octet-stream",
                                 [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     if (offset >= 30 * 1024) {
                                         return false;
                                     }
                                     std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                     const std::string piece(1024, 'z');
                                     return sink.write(piece.data(), piece.size());
                                 });
    });
    http.Get(R"(/faulty/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
        record(req);
        answerRangesOurselves(req);
        const std::optional<Fault> fault =
            req.has_header("User-Agent") ? nextFault(req.matches[1]) : std::nullopt;
        // A status fault answers with that status and an empty body, plus Retry-After when one is
        // given.
        if (fault && fault->Status != 0) {
            res.status = fault->Status;
            if (!fault->RetryAfter.empty()) {
                res.set_header("Retry-After", fault->RetryAfter);
            }
            return;
        }
        const std::string body = file(req.matches[1]);
        // The body was read before the swap, so this reply still carries the old content and its
        // tag, and the next request gets the new one.
        if (fault && fault->ThenServe) {
            setFile(req.matches[1], *fault->ThenServe);
        }
        const std::string tag = entityTag(body);
        res.set_header("ETag", tag);
        // A missing If-Range, or one that matches the current tag, lets the range apply; a
        // mismatch sends the whole body with 200.
        const bool sameFile =
            !req.has_header("If-Range") || req.get_header_value("If-Range") == tag;
        std::size_t start = 0;
        if ((!fault || !fault->IgnoreRange) && sameFile && req.has_header("Range") &&
            parseRange(req.get_header_value("Range"), body.size(), start)) {
            if (fault) {
                // The shift is applied after parsing, so the body and Content-Range both start at
                // the shifted offset.
                start =
                    static_cast<std::size_t>(static_cast<std::int64_t>(start) + fault->RangeShift);
            }
            res.status = 206;
            if (!fault || !fault->NoContentRange) {
                res.set_header("Content-Range", "bytes " + std::to_string(start) + "-" +
                                                    std::to_string(body.size() - 1) + "/" +
                                                    std::to_string(body.size()));
            }
        }
        if (fault && fault->Overflow > 0) {
            // Sends the body from the start plus Overflow bytes of 'x' in 16 KB chunks, without a
            // declared length.
            auto longer = std::make_shared<std::string>(body.substr(start) +
                                                        std::string(fault->Overflow, 'x'));
            res.set_chunked_content_provider(
                "application/octet-stream", [longer](std::size_t offset, httplib::DataSink& sink) {
                    if (offset >= longer->size()) {
                        sink.done();
                        return true;
                    }
                    const std::size_t piece = std::min<std::size_t>(16384, longer->size() - offset);
                    return sink.write(longer->data() + offset, piece);
                });
            return;
        }
        if (!fault) {
            res.set_content(body.substr(start), "application/octet-stream");
            return;
        }
        auto rest = std::make_shared<std::string>(body.substr(start));
        // Announces the rest of the body but sends only the first CutAfter bytes, capped at its
        // size, then drops the connection. A Stall fault first waits for release, for at most 3 s.
        const std::size_t cut = std::min(fault->CutAfter, rest->size());
        const bool stall = fault->Stall;
        res.set_content_provider(
            rest->size(), "application/octet-stream",
            [this, rest, cut, stall](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                if (offset < cut) {
                    return sink.write(rest->data() + offset, cut - offset);
                }
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(3);
                while (stall && !released_.load() && std::chrono::steady_clock::now() < giveUp) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                return false;
            });
    });
    server_.start();
}

DownloadServer::~DownloadServer() {
    // release() comes before stop() because the stall loops wait on released_ before they return.
    release();
    server_.stop();
}

void DownloadServer::setFile(const std::string& name, std::string content) {
    const std::lock_guard lock(mutex_);
    files_[name] = std::move(content);
}

void DownloadServer::setFaults(const std::string& name, std::vector<Fault> faults) {
    const std::lock_guard lock(mutex_);
    // Replaces any faults still queued for that name.
    faults_[name] = std::deque<Fault>(faults.begin(), faults.end());
}

std::optional<Fault> DownloadServer::nextFault(const std::string& name) {
    const std::lock_guard lock(mutex_);
    // The subscript creates an empty queue for a name with no faults, which yields nullopt.
    std::deque<Fault>& left = faults_[name];
    if (left.empty()) {
        return std::nullopt;
    }
    Fault fault = left.front();
    left.pop_front();
    return fault;
}

std::string DownloadServer::file(const std::string& name) const {
    const std::lock_guard lock(mutex_);
    const auto found = files_.find(name);
    return found == files_.end() ? std::string() : found->second;
}

void DownloadServer::record(const httplib::Request& request) {
    const std::lock_guard lock(mutex_);
    // A missing header is recorded as an empty string.
    requests_.push_back({request.path, request.get_header_value("Range"),
                         request.get_header_value("User-Agent"),
                         request.get_header_value("If-Range")});
}

std::vector<SeenRequest> DownloadServer::requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<SeenRequest> DownloadServer::transfers(const std::string& path) const {
    const std::lock_guard lock(mutex_);
    std::vector<SeenRequest> seen;
    for (const SeenRequest& request : requests_) {
        // Only requests with a User-Agent count as transfers.
        if (request.Path == path && !request.UserAgent.empty()) {
            seen.push_back(request);
        }
    }
    return seen;
}

std::string DownloadServer::Body(std::size_t size, unsigned seed) {
    std::string body(size, '\0');
    // The bytes depend only on size and seed, so the same call gives the same body each time; each
    // byte is the top 8 bits of the running state.
    std::uint32_t state = seed * 2654435761u + 1;
    for (char& byte : body) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    return body;
}

} // namespace quenvo::test
