/*
 * Implements a file stream over C stdio and the download stream that wraps it. TFileStream keeps
 * its own position so that asking for it costs no system call. TDownloadStream forwards each
 * operation to the stream it owns. Once StartHash has run, it adds written bytes to a SHA-256, and
 * it reports the reached position to OnWriteStream after every write. A resumed download calls
 * StartHash with the length already on disk before it writes on.
 */
#include "core/download/download_stream.h"

#include "platform/error_number_text.h"
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <vector>

namespace quenvo {

namespace {

int whence(SeekOrigin origin) {
    switch (origin) {
    case SeekOrigin::Begin:
        return SEEK_SET;
    case SeekOrigin::Current:
        return SEEK_CUR;
    case SeekOrigin::End:
        return SEEK_END;
    }
    // Reached only for a value outside the enumeration.
    return SEEK_SET;
}

} // namespace

TFileStream::TFileStream(const std::string& path, Mode mode) {
    // Binary and without truncation for an existing file: a partial download keeps its
    // bytes until the worker knows where the answer's body starts.
    file_ = std::fopen(path.c_str(), mode == Mode::OpenExisting ? "r+b" : "w+b");
    if (file_ == nullptr) {
        throw std::runtime_error((mode == Mode::OpenExisting ? "No se pudo abrir el archivo \""
                                                             : "No se pudo crear el archivo \"") +
                                 path + "\": " + platform::errorNumberText(errno));
    }
    // The worker writes whole network buffers: each goes to the file in one call.
    std::setvbuf(file_, nullptr, _IONBF, 0);
}

TFileStream::~TFileStream() {
    std::fclose(file_);
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
    // Zero or negative counts move nothing and touch neither the file nor the position.
    if (count <= 0) {
        return 0;
    }
    const auto read =
        static_cast<std::int64_t>(std::fread(buffer, 1, static_cast<std::size_t>(count), file_));
    position_ += read;
    return read;
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count) {
    if (count <= 0) {
        return 0;
    }
    const auto written =
        static_cast<std::int64_t>(std::fwrite(buffer, 1, static_cast<std::size_t>(count), file_));
    position_ += written;
    return written;
}

std::int64_t TFileStream::Seek(std::int64_t offset, SeekOrigin origin) {
    // Position() asks this after every write, and the cached value answers without a system call.
    if (origin == SeekOrigin::Current && offset == 0) {
        return position_;
    }
    const std::int64_t position = platform::seekFile(file_, offset, whence(origin));
    // A failed seek leaves the cached position as it was.
    if (position < 0) {
        return -1;
    }
    position_ = position;
    return position_;
}

bool TFileStream::SetSize(std::int64_t size) {
    // Flushed first so that no bytes still held by stdio reach the file after it was cut.
    if (!Flush()) {
        return false;
    }
    return platform::truncateFile(file_, size);
}

bool TFileStream::Flush() {
    return std::fflush(file_) == 0;
}

TDownloadStream::TDownloadStream(std::unique_ptr<TStream> target) : target_(std::move(target)) {
    target_->Seek(0, SeekOrigin::Begin);
}

std::int64_t TDownloadStream::Read(void* buffer, std::int64_t count) {
    return target_->Read(buffer, count);
}

std::int64_t TDownloadStream::Write(const void* buffer, std::int64_t count) {
    const std::int64_t written = target_->Write(buffer, count);
    // Only the bytes actually written are hashed, so after a short write the hash still matches
    // the file.
    if (hash_ && written > 0) {
        hash_->update(buffer, static_cast<std::size_t>(written));
    }
    if (OnWriteStream) {
        OnWriteStream(*this, target_->Position());
    }
    return written;
}

std::int64_t TDownloadStream::Seek(std::int64_t offset, SeekOrigin origin) {
    return target_->Seek(offset, origin);
}

bool TDownloadStream::SetSize(std::int64_t size) {
    return target_->SetSize(size);
}

bool TDownloadStream::StartHash(std::int64_t length, const std::function<bool()>& stop) {
    if (hash_) {
        hash_->reset();
    } else {
        hash_ = std::make_unique<platform::Sha256>();
    }
    if (target_->Seek(0, SeekOrigin::Begin) != 0) {
        return false;
    }
    // Reads back in 1 MiB pieces and checks stop before each: a length of 2.5 MiB takes reads of
    // 1, 1 and 0.5 MiB.
    std::vector<char> buffer(1 << 20);
    for (std::int64_t left = length; left > 0;) {
        if (stop && stop()) {
            return false;
        }
        const std::int64_t read =
            target_->Read(buffer.data(), std::min<std::int64_t>(left, std::ssize(buffer)));
        // A target shorter than length ends the reading early and fails the start.
        if (read <= 0) {
            return false;
        }
        hash_->update(buffer.data(), static_cast<std::size_t>(read));
        left -= read;
    }
    // The reads end at length; seeking there explicitly returns it as a check.
    return target_->Seek(length, SeekOrigin::Begin) == length;
}

std::string TDownloadStream::FinishHash() {
    return hash_ ? hash_->finishHex() : std::string();
}

} // namespace quenvo
