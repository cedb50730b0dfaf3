// Where a download's body goes, decided on its first bytes: a partial answer (206)
// continues the file where the asked range began, a whole answer (200) replaces the file
// from byte 0, and anything else is refused. The callbacks run inside libcurl on the
// worker's thread.
#pragma once

#include "core/download/download_stream.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

typedef void CURL;

namespace quenvo {

// The main request's state while its body arrives.
struct BodySink {
    CURL* Handle = nullptr;
    TDownloadStream* Stream = nullptr;
    // Set when the body is to be hashed as it is written; the bytes kept from an earlier
    // attempt go into the hash before the new ones.
    bool Hash = false;
    std::function<bool()> HashStop;
    // Where the asked range begins; 0 when the whole file was asked for.
    std::int64_t StartPosition = 0;
    // Of the last answer: the Content-Range's first byte (-1: none) and its Retry-After.
    std::int64_t ContentRangeStart = -1;
    std::string RetryAfter;
    bool Started = false;
    // Set when the body was refused: the answer's status, or why it could not be written.
    long RejectedStatus = 0;
    std::string Failure;
};

// CURLOPT_HEADERFUNCTION with CURLOPT_HEADERDATA = BodySink*.
std::size_t BodyHeader(char* data, std::size_t size, std::size_t count, void* user);
// CURLOPT_WRITEFUNCTION with CURLOPT_WRITEDATA = BodySink*.
std::size_t BodyWrite(char* data, std::size_t size, std::size_t count, void* user);

} // namespace quenvo
