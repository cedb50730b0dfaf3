#include "core/download/uDownload.h"

#include "core/common/conversions.h"
#include "core/download/body_sink.h"
#include "core/download/http_headers.h"
#include "core/download/transfer_figures.h"
#include "core/log/run_log.h"
#include "core/net/curl_easy.h"
#include "core/net/curl_setup.h"
#include "core/net/redirect_policy.h"
#include "core/net/transfer_error_text.h"

#include <algorithm>
#include <condition_variable>
#include <curl/curl.h>
#include <filesystem>
#include <mutex>
#include <stdexcept>

namespace quenvo {

namespace {

constexpr long kMaxRedirects = 16;
constexpr long kBufferSize = 128 * 1024;

struct CurlHeaders {
    ~CurlHeaders() { curl_slist_free_all(List); }
    void add(const std::string& line) { List = curl_slist_append(List, line.c_str()); }
    curl_slist* List = nullptr;
};

net::CurlEasy newHandle() {
    net::CurlEasy easy = net::MakeCurlEasy();
    if (!easy) {
        throw std::runtime_error("No se pudo iniciar el cliente HTTP");
    }
    return easy;
}

// What the probe learns from the headers of the last answer in a redirect chain.
struct ProbeState {
    CURL* Handle = nullptr;
    std::string ContentLength;
    std::string ETag;
    std::string LastModified;
    bool Location = false;
    long Status = 0;
    bool HeadersDone = false;
};

std::size_t probeHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* state = static_cast<ProbeState*>(user);
    const std::size_t bytes = size * count;
    const std::string_view line(data, bytes);
    if (line.starts_with("HTTP/")) {
        state->ContentLength.clear();
        state->ETag.clear();
        state->LastModified.clear();
        state->Location = false;
        return bytes;
    }
    if (const auto length = HeaderValue(line, "Content-Length")) {
        state->ContentLength = *length;
        return bytes;
    }
    if (const auto etag = HeaderValue(line, "ETag")) {
        state->ETag = *etag;
        return bytes;
    }
    if (const auto modified = HeaderValue(line, "Last-Modified")) {
        state->LastModified = *modified;
        return bytes;
    }
    if (HeaderValue(line, "Location")) {
        state->Location = true;
        return bytes;
    }
    if (!TrimHeaderText(line).empty()) {
        return bytes;
    }
    // The end of one answer's headers: an interim or followed answer goes on, the final
    // one is all the probe wants, so it stops before any body arrives.
    long status = 0;
    curl_easy_getinfo(state->Handle, CURLINFO_RESPONSE_CODE, &status);
    if (status / 100 == 1 || (status / 100 == 3 && state->Location)) {
        return bytes;
    }
    state->Status = status;
    state->HeadersDone = true;
    return 0;
}

std::size_t refuseBody(char*, std::size_t, std::size_t, void*) {
    return 0;
}

int cancelCheck(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const TDownload*>(user)->Cancelled() ? 1 : 0;
}

} // namespace

std::string TDownload::NormalizeUrl(std::string_view url) {
    // Only the start names the scheme: "http://" further on (in a query, say) must not turn
    // an address without one into a plain http request, nor keep it from getting https.
    const auto startsWith = [url](std::string_view scheme) {
        if (url.size() < scheme.size()) {
            return false;
        }
        for (std::size_t i = 0; i < scheme.size(); ++i) {
            const char c = url[i];
            if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != scheme[i]) {
                return false;
            }
        }
        return true;
    };
    if (startsWith("http://") || startsWith("https://")) {
        return std::string(url);
    }
    return "https://" + std::string(url);
}

void TDownload::Cancel() {
    cancelled_.store(true);
    if (multi_ != nullptr) {
        curl_multi_wakeup(multi_);
    }
    // Notified under the lock: a worker between its check of the flag and its wait would
    // otherwise sleep through the whole wait.
    const std::lock_guard lock(wakeMutex_);
    wake_.notify_all();
}

std::uint64_t TDownload::Tick() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

void TDownload::Raise(const std::function<void()>& call) {
    if (synchronize_) {
        synchronize_(call);
    } else {
        call();
    }
}

void TDownload::RaiseProgress() {
    if (!OnDownloadProgress) {
        return;
    }
    Raise([this] {
        OnDownloadProgress(*this, requestUrl_, targetFile_, Low32(currentSize_), Low32(totalSize_),
                           Low32(static_cast<std::int64_t>(elapsedTime_)), remainingTime_, speed_);
    });
}

void TDownload::LogDownload() {
    // The file as it stands: progress figures are only updated now and then.
    std::error_code sizeError;
    const auto onDisk = std::filesystem::file_size(targetFile_, sizeError);
    const std::int64_t bytes = sizeError ? currentSize_ : static_cast<std::int64_t>(onDisk);
    const bool cancelled = cancelled_.load() && errorMessage_.empty();
    LogLine(DownloadLine({ListedName(targetFile_), bytes,
                          std::chrono::milliseconds(Tick() - startTick_), retries_, sumCheck_,
                          cancelled ? "cancelada" : errorMessage_}));
}

int TDownload::Perform(CURL* handle) {
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, cancelCheck);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_multi_add_handle(multi_, handle);
    CURLcode result = CURLE_OK;
    for (;;) {
        if (cancelled_.load()) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        int running = 0;
        CURLMcode code = curl_multi_perform(multi_, &running);
        if (code == CURLM_OK && running == 0) {
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
                if (message->msg == CURLMSG_DONE && message->easy_handle == handle) {
                    result = message->data.result;
                }
            }
            break;
        }
        if (code == CURLM_OK) {
            // Cancel wakes this wait at once.
            code = curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
        if (code != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
    }
    curl_multi_remove_handle(multi_, handle);
    return static_cast<int>(result);
}

void TDownload::ProbeSize() {
    totalSize_ = 0;
    const net::CurlEasy handle = newHandle();
    CURL* easy = handle.get();
    ProbeState state;
    state.Handle = easy;
    net::ApplyTransferDefaults(easy);
    net::ApplyStallLimits(easy, ConnectSeconds, StallSeconds);
    curl_easy_setopt(easy, CURLOPT_URL, requestUrl_.c_str());
    net::RedirectWatch redirects;
    net::FollowRedirectsSafely(easy, requestUrl_, kMaxRedirects, redirects);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, probeHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, refuseBody);
    // Every failure of the probe only means that the size stays unknown.
    Perform(easy);
    if (!state.HeadersDone || state.Status != 200) {
        return;
    }
    totalSize_ = ParseContentLength(state.ContentLength).value_or(0);
    validator_ = RangeValidator(state.ETag, state.LastModified);
}

void TDownload::HandleWrite(std::int64_t position) {
    // Before its first whole second the worker keeps milliseconds here, and reports them if
    // it completes that soon.
    elapsedTime_ = Tick() - startTick_;
    TransferFigures figures{0, speed_, remainingTime_};
    if (!UpdateTransferFigures(figures, elapsedTime_, position, totalSize_)) {
        return;
    }
    elapsedTime_ = figures.elapsedSeconds;
    currentSize_ = position;
    speed_ = figures.speed;
    remainingTime_ = figures.remainingSeconds;
    if (elapsedTime_ >= lastReportSecond_ + 1) {
        lastReportSecond_ = elapsedTime_;
        RaiseProgress();
    }
}

void TDownload::TransferBody() {
    for (;;) {
        std::unique_ptr<TDownloadStream> stream;
        std::optional<PassingFault> fault = Attempt(stream);
        if (cancelled_.load()) {
            return;
        }
        if (!fault) {
            if (Complete(stream)) {
                return;
            }
            // The file was refused after continuing bytes that may not belong to it: once, it
            // is fetched whole, with no retry counted.
            continue;
        }
        if (retries_ >= Retry.Waits.size()) {
            throw std::runtime_error(fault->Message);
        }
        // Closed during the wait: the bytes kept are on disk, and the next attempt reads
        // them back into its hash before it goes on.
        stream.reset();
        const std::chrono::milliseconds wait = ChooseRetryWait(Retry, retries_, fault->RetryAfter);
        if (OnDownloadRetry) {
            const std::string note = RetryNote(fault->Fault, wait, Retry.Waits.size() - retries_);
            Raise([this, &note] { OnDownloadRetry(*this, note); });
        }
        if (!WaitForRetry(wait)) {
            return;
        }
        ++retries_;
        if (OnDownloadRetry) {
            Raise([this] { OnDownloadRetry(*this, std::string()); });
        }
        // A size the probe could not learn (the server was down then too) makes a retry
        // start over; with it, the retry asks for the rest only.
        if (totalSize_ <= 0) {
            ProbeSize();
        }
        if (cancelled_.load()) {
            return;
        }
    }
}

bool TDownload::WaitForRetry(std::chrono::milliseconds wait) {
    std::unique_lock lock(wakeMutex_);
    return !wake_.wait_for(lock, wait, [this] { return cancelled_.load(); });
}

std::optional<TDownload::PassingFault>
TDownload::Attempt(std::unique_ptr<TDownloadStream>& stream) {
    namespace fs = std::filesystem;
    std::error_code error;
    const bool exists = fs::is_regular_file(targetFile_, error);
    std::unique_ptr<TFileStream> file;
    if (exists) {
        currentSize_ = static_cast<std::int64_t>(fs::file_size(targetFile_, error));
        file = std::make_unique<TFileStream>(targetFile_, TFileStream::Mode::OpenExisting);
    } else {
        currentSize_ = 0;
        file = std::make_unique<TFileStream>(targetFile_, TFileStream::Mode::Create);
    }
    stream = std::make_unique<TDownloadStream>(std::move(file));
    stream->OnWriteStream = [this](TDownloadStream&, std::int64_t position) {
        HandleWrite(position);
    };

    const net::CurlEasy handle = newHandle();
    CURL* easy = handle.get();
    CurlHeaders headers;
    BodySink sink;
    sink.Handle = easy;
    sink.Stream = stream.get();
    sink.Hash = Sha256Sums != nullptr;
    // A list that is already here and does not name the file spares the hashing.
    if (const Sha256List* list = Sha256Sums ? Sha256Sums->Arrived() : nullptr) {
        sink.Hash = list->Find(ListedName(targetFile_)).Verdict != Sha256Listing::Kind::NotListed;
    }
    sink.HashStop = [this] { return cancelled_.load(); };
    sink.KnownLength = totalSize_;
    if (currentSize_ > 0 && currentSize_ < totalSize_) {
        stream->Seek(currentSize_, SeekOrigin::Begin);
        sink.StartPosition = currentSize_;
        headers.add("Range: bytes=" + std::to_string(currentSize_) + "-" +
                    std::to_string(totalSize_));
        // A file that changed since the server described it comes whole instead of its
        // rest glued to the old start.
        if (!validator_.empty()) {
            headers.add("If-Range: " + validator_);
        }
    }
    headers.add(std::string("User-Agent: ") + kUserAgent);

    net::ApplyTransferDefaults(easy);
    net::ApplyStallLimits(easy, ConnectSeconds, StallSeconds);
    curl_easy_setopt(easy, CURLOPT_URL, requestUrl_.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.List);
    net::RedirectWatch redirects;
    net::FollowRedirectsSafely(easy, requestUrl_, kMaxRedirects, redirects);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kBufferSize);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, BodyHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &sink);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, BodyWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);

    const auto result = static_cast<CURLcode>(Perform(easy));
    if (cancelled_.load()) {
        return std::nullopt;
    }
    if (net::RedirectRefused(result, redirects)) {
        throw std::runtime_error(net::kRedirectToHttpRefused);
    }
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    if (sink.Started && sink.RejectedStatus == 0) {
        if (status == 206) {
            continuedOnDisk_ = true;
        } else if (sink.ContentLength >= 0) {
            // The file may have changed since the probe: a later resume asks for its rest.
            totalSize_ = sink.ContentLength;
        }
        if (std::string validator = RangeValidator(sink.ETag, sink.LastModified);
            !validator.empty()) {
            validator_ = std::move(validator);
        }
    }
    if (sink.RejectedStatus != 0 || (result == CURLE_OK && status != 200 && status != 206)) {
        std::string message = "Respuesta inesperada del servidor: código " + std::to_string(status);
        std::string fault = PassingStatusFault(status);
        if (fault.empty()) {
            throw std::runtime_error(message);
        }
        return PassingFault{std::move(fault), std::move(message), sink.RetryAfter};
    }
    if (!sink.Failure.empty()) {
        throw std::runtime_error(sink.Failure);
    }
    if (result != CURLE_OK) {
        std::string message = "No se pudo descargar el archivo: " + net::TransferErrorText(result);
        std::string fault = PassingTransferFault(result);
        if (fault.empty()) {
            throw std::runtime_error(message);
        }
        return PassingFault{std::move(fault), std::move(message), {}};
    }
    // A whole answer with an empty body still replaces the file.
    if (!sink.Started && status == 200 && !stream->SetSize(0)) {
        throw std::runtime_error("No se pudo escribir el archivo descargado");
    }
    return std::nullopt;
}

bool TDownload::Complete(std::unique_ptr<TDownloadStream>& stream) {
    if (!static_cast<TFileStream&>(stream->TargetStream()).Flush()) {
        throw std::runtime_error("No se pudo escribir el archivo descargado");
    }
    if (Sha256Sums) {
        switch (CheckSum(stream)) {
        case SumVerdict::Kept:
            break;
        case SumVerdict::Cancelled:
            return true;
        case SumVerdict::StartOver:
            return false;
        }
    }
    // Closed before anyone hears of it: an installation may start the file at once, and a
    // file still open for writing cannot be run (ETXTBSY) or is shared badly on Windows.
    stream.reset();
    RaiseProgress();
    if (OnDownloadCompleted) {
        Raise([this] { OnDownloadCompleted(*this); });
    }
    return true;
}

TDownload::SumVerdict TDownload::CheckSum(std::unique_ptr<TDownloadStream>& stream) {
    const auto stop = [this] { return cancelled_.load(); };
    const Sha256List* list = Sha256Sums->Wait(stop);
    if (list == nullptr) {
        return SumVerdict::Cancelled;
    }
    const auto fileSum = [&stream, &stop]() -> std::optional<std::string> {
        // A body that never arrived left the file as it was: all of it is hashed now.
        if (!stream->Hashing()) {
            const std::int64_t length = stream->Seek(0, SeekOrigin::End);
            if (length < 0 || !stream->StartHash(length, stop)) {
                return std::nullopt;
            }
        }
        return stream->FinishHash();
    };
    const HashCheckOutcome outcome =
        CheckFileSum(targetFile_, *list, Sha256Sums->Mandatory(), fileSum);
    sumCheck_ = outcome.check;
    switch (outcome.result) {
    case HashCheckOutcome::Kind::Kept:
        checkNote_ = outcome.note;
        return SumVerdict::Kept;
    case HashCheckOutcome::Kind::Unhashed:
        if (cancelled_.load()) {
            return SumVerdict::Cancelled;
        }
        throw std::runtime_error("No se pudo leer el archivo descargado");
    case HashCheckOutcome::Kind::Refused:
        break;
    }
    // Closed first, so that it can be deleted everywhere; no later run resumes on it.
    stream.reset();
    std::error_code ignored;
    std::filesystem::remove(targetFile_, ignored);
    // Bytes kept from before (an older file of the same name, say) are the likelier fault
    // than the server's file: that one is fetched whole before the file is refused for good.
    if (continuedOnDisk_ && !startedOver_) {
        continuedOnDisk_ = false;
        startedOver_ = true;
        return SumVerdict::StartOver;
    }
    throw std::runtime_error(outcome.refusal);
}

} // namespace quenvo
