// The streams that a download writes through: a file, and the counting stream that
// announces the position after every write. Used on one thread at a time (the worker's).
#pragma once

#include "platform/sha256.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace quenvo {

enum class SeekOrigin { Begin, Current, End };

class TStream {
  public:
    virtual ~TStream() = default;
    // Each returns the number of bytes moved; fewer than asked means the end or a failure.
    virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
    virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
    // Returns the new position, or -1 when the stream cannot move there.
    virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;
    // Cuts (or extends) the stream to `size` bytes; false when that failed.
    virtual bool SetSize(std::int64_t size) = 0;

    std::int64_t Position() { return Seek(0, SeekOrigin::Current); }
};

class TFileStream : public TStream {
  public:
    // An existing file opened for writing as it is, or a new empty file that replaces
    // any file of that name. Throws std::runtime_error when the file cannot be opened.
    enum class Mode { OpenExisting, Create };
    TFileStream(const std::string& path, Mode mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    bool SetSize(std::int64_t size) override;
    // Writes buffered bytes to the file; false when that failed.
    bool Flush();

  private:
    std::FILE* file_ = nullptr;
    // Kept here: asking the C library for it costs a system call per write.
    std::int64_t position_ = 0;
};

class TDownloadStream;

// Raised after every write with the position that the write reached.
using TOnWriteStream = std::function<void(TDownloadStream& sender, std::int64_t position)>;

// Passes everything through to the stream it owns and announces each write.
class TDownloadStream : public TStream {
  public:
    // Takes `target` over and moves it to position 0.
    explicit TDownloadStream(std::unique_ptr<TStream> target);

    TOnWriteStream OnWriteStream;
    TStream& TargetStream() { return *target_; }

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    bool SetSize(std::int64_t size) override;

    // Starts a running SHA-256 of the stream's bytes: the first `length` bytes are read
    // back from the target (the part of a resumed file already on disk), and every later
    // write adds its bytes, so the writes must go on from there in order. Leaves the
    // position at `length`. False when those bytes cannot be read or `stop` turned true.
    bool StartHash(std::int64_t length, const std::function<bool()>& stop = {});
    bool Hashing() const { return hash_ != nullptr; }
    // The hash of every byte since StartHash, as 64 lower-case hex digits.
    std::string FinishHash();

  private:
    std::unique_ptr<TStream> target_;
    std::unique_ptr<platform::Sha256> hash_;
};

} // namespace quenvo
