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
    std::int64_t start = sink.StartPosition;
    if (status == 200) {
        start = 0;
    } else if (sink.ContentRangeStart >= 0 && sink.ContentRangeStart != sink.StartPosition) {
        sink.Failure = "El servidor envió los bytes desde " +
                       std::to_string(sink.ContentRangeStart) + " en lugar de desde " +
                       std::to_string(sink.StartPosition);
        return false;
    }
    if (start == 0 && !sink.Stream->SetSize(0)) {
        sink.Failure = "No se pudo escribir el archivo descargado";
        return false;
    }
    if (sink.Hash) {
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

std::size_t BodyHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<BodySink*>(user);
    const std::size_t bytes = size * count;
    const std::string_view line(data, bytes);
    if (line.starts_with("HTTP/")) {
        sink->ContentRangeStart = -1;
        sink->RetryAfter.clear();
    } else if (const auto retryAfter = HeaderValue(line, "Retry-After")) {
        sink->RetryAfter = *retryAfter;
    } else if (const auto range = HeaderValue(line, "Content-Range")) {
        sink->ContentRangeStart = ContentRangeStart(*range).value_or(-1);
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
        if (sink->Stream->Write(data, static_cast<std::int64_t>(bytes)) !=
            static_cast<std::int64_t>(bytes)) {
            sink->Failure = "No se pudo escribir el archivo descargado";
            return 0;
        }
    } catch (...) {
        sink->Failure = CurrentFailureText();
        return 0;
    }
    return bytes;
}

} // namespace quenvo
