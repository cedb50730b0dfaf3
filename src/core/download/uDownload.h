// The download worker: one URL into one file on a thread of its own.
// Threads: the owner (the GUI thread) creates a worker, attaches its handlers, calls
// Download once and may call Cancel until the worker's termination handler has returned.
// The worker raises every event through the injected Synchronize function, which runs the
// call on the owner's thread and waits; after OnTerminate it frees itself. Its waits
// between attempts are on its own thread too, and Cancel ends them at once.
#pragma once

#include "core/download/download_stream.h"
#include "core/download/hash_check.h"
#include "core/download/retry_policy.h"
#include "core/download/sha256_list_fetch.h"
#include "core/log/run_log_lines.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

typedef void CURL;
typedef void CURLM;

namespace quenvo {

class TDownload {
  public:
    // Runs `call` on the owner's thread and returns when it has run. It may also return
    // without running it, when that thread no longer takes calls (the program is ending).
    using Synchronize = std::function<void(const std::function<void()>& call)>;

    // The last five numbers are the low 32 bits of the worker's CurrentSize, TotalSize,
    // ElapsedTime, RemainingTime and Speed.
    using TOnDownloadProgress = std::function<void(
        TDownload& sender, const std::string& url, const std::string& file, std::int32_t current,
        std::int32_t total, std::int32_t elapsed, std::int32_t remaining, std::int32_t speed)>;
    using TOnDownloadError = std::function<void(TDownload& sender, const std::string& message)>;
    // A passing fault: the note says what happened, how long the worker waits and how many
    // attempts are left. When the wait is over the event comes again with an empty note.
    using TOnDownloadRetry = std::function<void(TDownload& sender, const std::string& note)>;
    using TNotifyEvent = std::function<void(TDownload& sender)>;

    static constexpr const char* kUserAgent = "Mozilla/5.0 (compatible; fpweb)";

    // With no Synchronize the events run on the worker's thread (for code without a GUI).
    explicit TDownload(Synchronize synchronize = {});
    TDownload(const TDownload&) = delete;
    TDownload& operator=(const TDownload&) = delete;

    // Set by the owner before Download.
    TOnDownloadProgress OnDownloadProgress;
    TOnDownloadError OnDownloadError;
    TNotifyEvent OnDownloadCompleted;
    TOnDownloadRetry OnDownloadRetry;
    // Raised after the thread body has ended, whatever the outcome; the worker frees
    // itself when this returns.
    TNotifyEvent OnTerminate;
    // A connection that cannot be made, or that delivers nothing, for this long fails.
    long ConnectSeconds = 60;
    long StallSeconds = 60;
    // A refused, cut or stalled connection, or a busy server (RetryPolicy), is tried again
    // after a wait, from where the file stops; any other failure is final at once.
    RetryPolicy Retry;
    // The run's hash list, when it has one: the download is hashed as it is written and,
    // once complete, checked against the sum that the list gives for the target file's
    // name. A file whose sum differs, or that the list contradicts itself about, is
    // deleted and its download fails with a message that says so.
    std::shared_ptr<Sha256ListFetch> Sha256Sums;

    static constexpr const char* kVerifiedNote = kSumVerifiedNote;
    // The error of a download that a mandatory (signed) list does not name.
    static constexpr const char* kNotInSignedListError = kNotInSignedListRefusal;

    // An organisation's copy of the installers (see mirror_source.h), tried before the given
    // address; empty: none. It serves only a file that the hash list gives a sum for, and what
    // it gives is checked against that sum. Without a list, for a file the list does not
    // name, or when the mirror lacks the file, fails, or gives one that the list refuses, the
    // worker downloads from the given address instead (uDownload_mirror.cpp).
    std::string Mirror;
    // Starts the thread (uDownload_thread.cpp). Called once, on the owner's thread.
    void Download(const std::string& url, const std::string& filePath);
    // Stops the transfer at once, without an error. Safe from any thread while the worker
    // lives, including from inside its event handlers.
    void Cancel();
    bool Cancelled() const { return cancelled_.load(); }

    // "https://" in front of a text that does not begin with "http://" or "https://" (in any
    // letter case); a text that does is returned as it is.
    static std::string NormalizeUrl(std::string_view url);

    // The live workers (uDownload_thread.cpp).
    // Cancels `worker` when it is still alive; false when it has already freed itself.
    static bool CancelIfLive(const TDownload* worker);
    static std::size_t LiveCount();
    // Waits until every worker has freed itself, or the time is up; true when none is left.
    static bool WaitUntilNoneLive(std::chrono::milliseconds timeout);

    // What the handlers read while the worker waits for them.
    const std::string& SourceUrl() const { return sourceUrl_; }
    const std::string& RequestUrl() const { return requestUrl_; }
    const std::string& TargetFile() const { return targetFile_; }
    std::int32_t RemainingTime() const { return remainingTime_; }
    std::int32_t Speed() const { return speed_; }
    std::uint64_t ElapsedTime() const { return elapsedTime_; }
    std::int64_t CurrentSize() const { return currentSize_; }
    std::int64_t TotalSize() const { return totalSize_; }
    const std::string& ErrorMessage() const { return errorMessage_; }
    // After completion: kVerifiedNote when the hash list vouched for the file, else empty.
    const std::string& CheckNote() const { return checkNote_; }
    // After completion: the mirror gave the file.
    bool FromMirror() const { return fromMirror_; }
    // Why the mirror did not give the file; empty when it did, or when there is none.
    const std::string& MirrorNote() const { return mirrorNote_; }
    // The attempts made after the first so far.
    std::size_t Retries() const { return retries_; }

  private:
    // The thread's life (uDownload_thread.cpp): Download starts Execute on a thread of its
    // own, Execute runs the body and ends in Finish, which raises OnTerminate and frees the
    // worker through its private destructor.
    ~TDownload();
    void Execute();
    // Takes the failure being handled as the worker's error and raises OnDownloadError.
    void Fail();
    void Finish();

    // What made an attempt fail when it may pass: the note's words, the message the failure
    // gives when no retry is left, and the server's Retry-After.
    struct PassingFault {
        std::string Fault;
        std::string Message;
        std::string RetryAfter;
    };

    // The download itself, which Execute runs (uDownload.cpp).
    void ProbeSize();
    // Tries the mirror; true when it gave the file (completion raised) or the worker was
    // cancelled meanwhile, false when the given address must serve it.
    bool TryMirror();
    // Why the mirror may not serve the file: no hash list, or one that gives no single sum
    // for it (waits for the list). Empty when it may, or when the worker was cancelled.
    std::string MirrorRefusal();
    // Copies the file from a folder, hashing and reporting as a transfer does.
    void CopyFromFolder(const std::string& path);
    // Attempts the transfer until it completes, fails for good or is cancelled.
    void TransferBody();
    // One request for what the file still lacks. Empty when the body arrived whole (or the
    // worker was cancelled), with the stream left open for the check; throws a final failure.
    std::optional<PassingFault> Attempt(std::unique_ptr<TDownloadStream>& stream);
    // Waits before the next attempt; false when Cancel ended the wait.
    bool WaitForRetry(std::chrono::milliseconds wait);
    // Checks the finished file and raises the completion; false when the file was deleted to
    // be fetched again from its first byte.
    bool Complete(std::unique_ptr<TDownloadStream>& stream);
    enum class SumVerdict { Kept, Cancelled, StartOver };
    // Compares the finished file's hash with the list (CheckFileSum). A refused file is
    // deleted; it is fetched once more from byte 0 when the transfer continued bytes already
    // on disk, else the refusal is thrown.
    SumVerdict CheckSum(std::unique_ptr<TDownloadStream>& stream);
    // The run log's line for this download, once it has ended.
    void LogDownload();
    // Runs one request through the worker's multi handle so that Cancel can wake it.
    int Perform(CURL* handle);
    void HandleWrite(std::int64_t position);
    void Raise(const std::function<void()>& call);
    void RaiseProgress();
    static std::uint64_t Tick();

    Synchronize synchronize_;
    CURLM* multi_ = nullptr;
    std::atomic<bool> cancelled_{false};
    // Wakes a wait between attempts when the worker is cancelled.
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    std::size_t retries_ = 0;

    std::string sourceUrl_;
    std::string requestUrl_;
    std::string targetFile_;
    std::int32_t remainingTime_ = 0;
    std::int32_t speed_ = 0;
    std::uint64_t startTick_ = 0;
    std::uint64_t elapsedTime_ = 0;
    std::uint64_t lastReportSecond_ = 0;
    std::int64_t currentSize_ = 0;
    std::int64_t totalSize_ = 0;
    // What the server last said identifies the file (RangeValidator), for If-Range.
    std::string validator_;
    // A transfer continued bytes that were on disk; the file has been fetched whole again
    // after a failed sum.
    bool continuedOnDisk_ = false;
    bool startedOver_ = false;
    std::string errorMessage_;
    std::string checkNote_;
    // What the SHA-256 check said, for the run's log.
    SumCheck sumCheck_ = SumCheck::NotChecked;
    bool fromMirror_ = false;
    std::string mirrorNote_;
};

} // namespace quenvo
