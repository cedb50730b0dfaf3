#include "core/download/uDownload.h"

#include "core/common/conversions.h"
#include "core/log/run_log.h"
#include "core/net/curl_setup.h"
#include "platform/formats/ascii_text.h"
#include "platform/thread.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <curl/curl.h>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <unordered_set>

namespace quenvo {

namespace {

constexpr long kMaxRedirects = 16;
constexpr long kBufferSize = 128 * 1024;

// Every worker that has not freed itself yet. Never destroyed: workers may still end
// while the process runs its exit handlers.
struct Registry {
    std::mutex Mutex;
    std::condition_variable Ended;
    std::unordered_set<const TDownload*> Live;
};

Registry& registry() {
    static auto* instance = new Registry;
    return *instance;
}

struct CurlEasy {
    CurlEasy() : Handle(curl_easy_init()) {
        if (Handle == nullptr) {
            throw std::runtime_error("No se pudo iniciar el cliente HTTP");
        }
    }
    ~CurlEasy() { curl_easy_cleanup(Handle); }
    CurlEasy(const CurlEasy&) = delete;
    CurlEasy& operator=(const CurlEasy&) = delete;
    CURL* Handle;
};

struct CurlHeaders {
    ~CurlHeaders() { curl_slist_free_all(List); }
    void add(const std::string& line) { List = curl_slist_append(List, line.c_str()); }
    curl_slist* List = nullptr;
};

std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0) {
        text.remove_suffix(1);
    }
    return text;
}

// The value of a "Name: value" header line when its name is `name` in any letter case.
bool headerValue(std::string_view line, std::string_view name, std::string_view& value) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos ||
        !formats::equalsIgnoringAsciiCase(trim(line.substr(0, colon)), name)) {
        return false;
    }
    value = trim(line.substr(colon + 1));
    return true;
}

std::int32_t low32(std::int64_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

// Halves go to the even neighbour, as the default rounding mode does.
double roundHalfEven(double value) {
    return std::nearbyint(value);
}

std::int32_t toInt32(double value) {
    if (!(value >= -2147483648.0 && value <= 2147483647.0)) {
        return 0;
    }
    return static_cast<std::int32_t>(value);
}

// What the probe learns from the headers of the last answer in a redirect chain.
struct ProbeState {
    CURL* Handle = nullptr;
    std::string ContentLength;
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
        state->Location = false;
        return bytes;
    }
    std::string_view value;
    if (headerValue(line, "Content-Length", value)) {
        state->ContentLength = value;
        return bytes;
    }
    if (headerValue(line, "Location", value)) {
        state->Location = true;
        return bytes;
    }
    if (!trim(line).empty()) {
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

// The main request's state while its body arrives.
struct BodySink {
    CURL* Handle = nullptr;
    TDownloadStream* Stream = nullptr;
    // Set when the body is to be hashed as it is written.
    std::function<bool()> HashStop;
    bool Hash = false;
    std::int64_t StartPosition = 0;
    std::int64_t ContentRangeStart = -1;
    bool Started = false;
    long RejectedStatus = 0;
    std::string Failure;
    // The last answer's Retry-After, for a busy server's wait.
    std::string RetryAfter;
};

std::size_t bodyHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<BodySink*>(user);
    const std::size_t bytes = size * count;
    const std::string_view line(data, bytes);
    std::string_view value;
    if (line.starts_with("HTTP/")) {
        sink->ContentRangeStart = -1;
        sink->RetryAfter.clear();
    } else if (headerValue(line, "Retry-After", value)) {
        sink->RetryAfter = value;
    } else if (headerValue(line, "Content-Range", value) && value.starts_with("bytes ")) {
        value.remove_prefix(6);
        std::int64_t start = 0;
        const auto parsed = std::from_chars(value.data(), value.data() + value.size(), start);
        const bool valid = parsed.ec == std::errc() && parsed.ptr != value.data() &&
                           parsed.ptr != value.data() + value.size() && *parsed.ptr == '-';
        sink->ContentRangeStart = valid ? start : -1;
    }
    return bytes;
}

// Decides where the body goes on its first bytes: a partial answer continues the file
// where the range began; a whole answer replaces the file from byte 0.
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
    // The bytes kept from an earlier attempt go into the hash before the new ones.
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

std::size_t bodyWrite(char* data, std::size_t size, std::size_t count, void* user) {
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
    } catch (const std::exception& error) {
        sink->Failure = error.what();
        return 0;
    }
    return bytes;
}

} // namespace

TDownload::TDownload(Synchronize synchronize)
    : synchronize_(std::move(synchronize)), multi_(curl_multi_init()) {
    if (multi_ == nullptr) {
        throw std::runtime_error("No se pudo iniciar el cliente HTTP");
    }
    Registry& live = registry();
    const std::lock_guard lock(live.Mutex);
    live.Live.insert(this);
}

TDownload::~TDownload() {
    // The handlers and their captures go first: once the worker leaves the registry, its
    // owner may free what they refer to.
    OnDownloadProgress = nullptr;
    OnDownloadError = nullptr;
    OnDownloadCompleted = nullptr;
    OnTerminate = nullptr;
    synchronize_ = nullptr;
    {
        Registry& live = registry();
        const std::lock_guard lock(live.Mutex);
        live.Live.erase(this);
        // Cancel runs under the same lock, so it never reaches a freed handle.
        curl_multi_cleanup(multi_);
        multi_ = nullptr;
    }
    registry().Ended.notify_all();
}

std::string TDownload::NormalizeUrl(std::string_view url) {
    if (url.find("http://") == std::string_view::npos &&
        url.find("https://") == std::string_view::npos) {
        return "https://" + std::string(url);
    }
    return std::string(url);
}

void TDownload::Download(const std::string& url, const std::string& filePath) {
    sourceUrl_ = url;
    requestUrl_ = NormalizeUrl(url);
    targetFile_ = filePath;
    try {
        platform::startThread([this] { Execute(); }, platform::kWorkerStackSize);
    } catch (const std::exception& error) {
        errorMessage_ = error.what();
        if (OnDownloadError) {
            OnDownloadError(*this, errorMessage_);
        }
        Finish();
    }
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

bool TDownload::CancelIfLive(const TDownload* worker) {
    Registry& live = registry();
    const std::lock_guard lock(live.Mutex);
    if (live.Live.count(worker) == 0) {
        return false;
    }
    const_cast<TDownload*>(worker)->Cancel();
    return true;
}

std::size_t TDownload::LiveCount() {
    Registry& live = registry();
    const std::lock_guard lock(live.Mutex);
    return live.Live.size();
}

bool TDownload::WaitUntilNoneLive(std::chrono::milliseconds timeout) {
    Registry& live = registry();
    std::unique_lock lock(live.Mutex);
    return live.Ended.wait_for(lock, timeout, [&live] { return live.Live.empty(); });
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
        OnDownloadProgress(*this, requestUrl_, targetFile_, low32(currentSize_), low32(totalSize_),
                           low32(static_cast<std::int64_t>(elapsedTime_)), remainingTime_, speed_);
    });
}

void TDownload::Execute() {
    net::EnsureCurlInitialised();
    startTick_ = Tick();
    try {
        ProbeSize();
        if (!cancelled_.load()) {
            TransferBody();
        }
    } catch (const std::exception& error) {
        errorMessage_ = error.what();
        if (OnDownloadError) {
            Raise([this] { OnDownloadError(*this, errorMessage_); });
        }
    }
    // The file as it stands: progress figures are only updated now and then.
    std::error_code sizeError;
    const auto onDisk = std::filesystem::file_size(targetFile_, sizeError);
    const std::int64_t bytes = sizeError ? currentSize_ : static_cast<std::int64_t>(onDisk);
    const bool cancelled = cancelled_.load() && errorMessage_.empty();
    LogLine(DownloadLine({ListedName(), bytes, std::chrono::milliseconds(Tick() - startTick_),
                          retries_, sumCheck_, cancelled ? "cancelada" : errorMessage_}));
    Finish();
}

void TDownload::Finish() {
    if (OnTerminate) {
        Raise([this] { OnTerminate(*this); });
    }
    delete this;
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
    CurlEasy easy;
    ProbeState state;
    state.Handle = easy.Handle;
    net::ApplyTransferDefaults(easy.Handle);
    net::ApplyStallLimits(easy.Handle, ConnectSeconds, StallSeconds);
    curl_easy_setopt(easy.Handle, CURLOPT_URL, requestUrl_.c_str());
    curl_easy_setopt(easy.Handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy.Handle, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy.Handle, CURLOPT_HEADERFUNCTION, probeHeader);
    curl_easy_setopt(easy.Handle, CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(easy.Handle, CURLOPT_WRITEFUNCTION, refuseBody);
    // Every failure of the probe only means that the size stays unknown.
    Perform(easy.Handle);
    if (!state.HeadersDone || state.Status != 200) {
        return;
    }
    try {
        totalSize_ = std::max<std::int64_t>(0, StrToInt64(state.ContentLength));
    } catch (const std::exception&) {
        totalSize_ = 0;
    }
}

void TDownload::HandleWrite(std::int64_t position) {
    elapsedTime_ = Tick() - startTick_;
    if (elapsedTime_ < 1000) {
        return;
    }
    elapsedTime_ /= 1000;
    currentSize_ = position;
    speed_ = toInt32(
        roundHalfEven(static_cast<double>(currentSize_) / static_cast<double>(elapsedTime_)));
    if (speed_ > 0) {
        remainingTime_ =
            toInt32(roundHalfEven(static_cast<double>(totalSize_ - currentSize_) / speed_));
    }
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
            Complete(stream);
            return;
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

    CurlEasy easy;
    CurlHeaders headers;
    BodySink sink;
    sink.Handle = easy.Handle;
    sink.Stream = stream.get();
    sink.Hash = Sha256Sums != nullptr;
    // A list that is already here and does not name the file spares the hashing.
    if (const Sha256List* list = Sha256Sums ? Sha256Sums->Arrived() : nullptr) {
        sink.Hash = list->Find(ListedName()).Verdict != Sha256Listing::Kind::NotListed;
    }
    sink.HashStop = [this] { return cancelled_.load(); };
    if (currentSize_ > 0 && currentSize_ < totalSize_) {
        stream->Seek(currentSize_, SeekOrigin::Begin);
        sink.StartPosition = currentSize_;
        headers.add("Range: bytes=" + std::to_string(currentSize_) + "-" +
                    std::to_string(totalSize_));
    }
    headers.add(std::string("User-Agent: ") + kUserAgent);

    char errorText[CURL_ERROR_SIZE] = {};
    net::ApplyTransferDefaults(easy.Handle);
    net::ApplyStallLimits(easy.Handle, ConnectSeconds, StallSeconds);
    curl_easy_setopt(easy.Handle, CURLOPT_URL, requestUrl_.c_str());
    curl_easy_setopt(easy.Handle, CURLOPT_HTTPHEADER, headers.List);
    curl_easy_setopt(easy.Handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy.Handle, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy.Handle, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(easy.Handle, CURLOPT_BUFFERSIZE, kBufferSize);
    curl_easy_setopt(easy.Handle, CURLOPT_HEADERFUNCTION, bodyHeader);
    curl_easy_setopt(easy.Handle, CURLOPT_HEADERDATA, &sink);
    curl_easy_setopt(easy.Handle, CURLOPT_WRITEFUNCTION, bodyWrite);
    curl_easy_setopt(easy.Handle, CURLOPT_WRITEDATA, &sink);

    const auto result = static_cast<CURLcode>(Perform(easy.Handle));
    if (cancelled_.load()) {
        return std::nullopt;
    }
    long status = 0;
    curl_easy_getinfo(easy.Handle, CURLINFO_RESPONSE_CODE, &status);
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
        std::string message = std::string("No se pudo descargar el archivo: ") +
                              (errorText[0] != '\0' ? errorText : curl_easy_strerror(result));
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

void TDownload::Complete(std::unique_ptr<TDownloadStream>& stream) {
    if (!static_cast<TFileStream&>(stream->TargetStream()).Flush()) {
        throw std::runtime_error("No se pudo escribir el archivo descargado");
    }
    if (Sha256Sums && !CheckSum(stream)) {
        return;
    }
    RaiseProgress();
    if (OnDownloadCompleted) {
        Raise([this] { OnDownloadCompleted(*this); });
    }
}

std::string TDownload::ListedName() const {
    const std::size_t slash = targetFile_.find_last_of("/\\");
    return slash == std::string::npos ? targetFile_ : targetFile_.substr(slash + 1);
}

bool TDownload::CheckSum(std::unique_ptr<TDownloadStream>& stream) {
    const Sha256List* list = Sha256Sums->Wait([this] { return cancelled_.load(); });
    if (list == nullptr) {
        return false;
    }
    const Sha256Listing listing = list->Find(ListedName());
    if (listing.Verdict == Sha256Listing::Kind::NotListed) {
        sumCheck_ = SumCheck::NotListed;
        return true;
    }
    // A body that never arrived left the file as it was: all of it is hashed now.
    if (!stream->Hashing()) {
        const std::int64_t length = stream->Seek(0, SeekOrigin::End);
        if (length < 0 || !stream->StartHash(length, [this] { return cancelled_.load(); })) {
            if (cancelled_.load()) {
                return false;
            }
            throw std::runtime_error("No se pudo leer el archivo descargado");
        }
    }
    const std::string sum = stream->FinishHash();
    std::string refusal;
    if (listing.Verdict == Sha256Listing::Kind::Contradicted) {
        refusal = "La lista de sumas SHA-256 del catálogo se contradice para este archivo";
    } else if (sum != listing.Sum) {
        refusal = "El archivo descargado no coincide con la suma SHA-256 del catálogo (esperada " +
                  listing.Sum.substr(0, 12) + "…, obtenida " + sum.substr(0, 12) + "…)";
    }
    if (refusal.empty()) {
        checkNote_ = kVerifiedNote;
        sumCheck_ = SumCheck::Matched;
        return true;
    }
    sumCheck_ = SumCheck::Refused;
    // Closed first, so that it can be deleted everywhere; no later run resumes on it.
    stream.reset();
    std::error_code ignored;
    std::filesystem::remove(targetFile_, ignored);
    throw std::runtime_error(refusal);
}

} // namespace quenvo
