/*
 * Fills a BodySink from libcurl's header and body callbacks and decides, on the first body bytes,
 * where they go in the file. BodyHeader records each answer's validators, length and range,
 * starting afresh at every status line. BodyWrite calls startBody once; it checks the status and
 * positions the stream, hashing it when asked. BodyWrite then writes each buffer while keeping
 * Position within AnnouncedEnd. A refusal leaves RejectedStatus or Failure set and returns 0,
 * which makes libcurl abort the transfer.
 */
#include "core/download/body_sink.h"

#include "core/common/failure_text.h"
#include "core/download/http_headers.h"

#include <curl/curl.h>
#include <exception>
#include <string_view>

namespace quenvo {

namespace {

bool startBody(BodySink& sink) {
    sink.Started = true;
    long status = 0;
    curl_easy_getinfo(sink.Handle, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200 && status != 206) {
        sink.RejectedStatus = status;
        return false;
    }
    // Example: asked from 1000 and answered 206 with bytes 1000-1999/2000, start stays 1000 and
    // AnnouncedEnd becomes 2000. A 200 starts over at 0 and takes its Content-Length, else the
    // length an earlier answer gave.
    std::int64_t start = sink.StartPosition;
    if (status == 200) {
        start = 0;
        sink.AnnouncedEnd = sink.ContentLength >= 0 ? sink.ContentLength : sink.KnownLength;
    } else if (!sink.Range) {
        // Without it nothing says where these bytes belong in the file.
        sink.Failure = "El servidor envió una parte del archivo sin decir cuál";
        return false;
    } else if (sink.Range->First != sink.StartPosition) {
        sink.Failure = "El servidor envió los bytes desde " + std::to_string(sink.Range->First) +
                       " en lugar de desde " + std::to_string(sink.StartPosition);
        return false;
    } else {
        sink.AnnouncedEnd = sink.Range->Last + 1;
    }
    sink.Position = start;
    // Starting at 0 cuts away what an earlier attempt left, so old bytes cannot trail a shorter
    // new body.
    if (start == 0 && !sink.Stream->SetSize(0)) {
        sink.Failure = "No se pudo escribir el archivo descargado";
        return false;
    }
    if (sink.Hash) {
        // StartHash reads the first start bytes back into the hash and leaves the stream at start,
        // so no seek is needed on this path.
        if (!sink.Stream->StartHash(start, sink.HashStop)) {
            sink.Failure = "No se pudo leer el archivo descargado en parte";
            return false;
        }
        return true;
    }
    if (sink.Stream->Seek(start, SeekOrigin::Begin) != start) {
        sink.Failure = "No se pudo escribir el archivo descargado";
        return false;
    }
    return true;
}

} // namespace

std::string RangeValidator(std::string_view etag, std::string_view lastModified) {
    // A weak ETag may not be used in If-Range: the server would always send the whole file.
    if (!etag.empty() && !etag.starts_with("W/")) {
        return std::string(etag);
    }
    return std::string(lastModified);
}

std::size_t BodyHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<BodySink*>(user);
    const std::size_t bytes = size * count;
    const std::string_view line(data, bytes);
    if (line.starts_with("HTTP/")) {
        // libcurl passes the header lines of every answer, redirects included; a status line
        // begins a new answer, so the previous answer's values are dropped.
        sink->Range.reset();
        sink->ContentLength = -1;
        sink->RetryAfter.clear();
        sink->ETag.clear();
        sink->LastModified.clear();
    } else if (const auto retryAfter = HeaderValue(line, "Retry-After")) {
        sink->RetryAfter = *retryAfter;
    } else if (const auto range = HeaderValue(line, "Content-Range")) {
        sink->Range = ParseContentRange(*range);
    } else if (const auto length = HeaderValue(line, "Content-Length")) {
        sink->ContentLength = ParseContentLength(*length).value_or(-1);
    } else if (const auto etag = HeaderValue(line, "ETag")) {
        sink->ETag = *etag;
    } else if (const auto modified = HeaderValue(line, "Last-Modified")) {
        sink->LastModified = *modified;
    }
    return bytes;
}

std::size_t BodyWrite(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<BodySink*>(user);
    const std::size_t bytes = size * count;
    // Nothing may leave this callback as an exception: it runs inside libcurl.
    try {
        if (!sink->Started && !startBody(*sink)) {
            return 0;
        }
        const auto length = static_cast<std::int64_t>(bytes);
        // An answer without a length would otherwise fill the disk for as long as it goes on.
        if (sink->AnnouncedEnd > 0 && length > sink->AnnouncedEnd - sink->Position) {
            sink->Failure = "El servidor envió más bytes de los que anunció (" +
                            std::to_string(sink->AnnouncedEnd) + ")";
            return 0;
        }
        if (sink->Stream->Write(data, length) != length) {
            sink->Failure = "No se pudo escribir el archivo descargado";
            return 0;
        }
        sink->Position += length;
    } catch (...) {
        sink->Failure = CurrentFailureText();
        return 0;
    }
    return bytes;
}

} // namespace quenvo
