// Where a download's body goes, decided on its first bytes: a partial answer (206)
// continues the file where the asked range began, a whole answer (200) replaces the file
// from byte 0, and anything else is refused. The callbacks run inside libcurl on the
// worker's thread.
#pragma once

#include "core/download/download_stream.h"
#include "core/download/http_headers.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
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
    // The file's length as an earlier answer gave it; 0 when unknown. It bounds a body whose
    // own answer announces no length.
    std::int64_t KnownLength = 0;
    // Of the last answer: its Content-Range (nothing when missing or malformed), its
    // Content-Length (-1: none), its Retry-After and its validators.
    std::optional<ContentRange> Range;
    std::int64_t ContentLength = -1;
    std::string RetryAfter;
    std::string ETag;
    std::string LastModified;
    bool Started = false;
    // Once the body has started: where the next byte goes, and the end the server announced
    // (0: none), which the body may not pass.
    std::int64_t Position = 0;
    std::int64_t AnnouncedEnd = 0;
    // Set when the body was refused: the answer's status, or why it could not be written.
    long RejectedStatus = 0;
    std::string Failure;
};

// What a later request may send in If-Range to get the rest of the same file only: a strong
// ETag, else the Last-Modified date; empty when the answer gave neither.
std::string RangeValidator(std::string_view etag, std::string_view lastModified);

// CURLOPT_HEADERFUNCTION with CURLOPT_HEADERDATA = BodySink*.
std::size_t BodyHeader(char* data, std::size_t size, std::size_t count, void* user);
// CURLOPT_WRITEFUNCTION with CURLOPT_WRITEDATA = BodySink*.
std::size_t BodyWrite(char* data, std::size_t size, std::size_t count, void* user);

} // namespace quenvo
