// A worker's first try at an organisation's mirror, and its way back to the catalogue's
// address when the mirror cannot give a file that passes the check.
#include "core/download/hash_check.h"
#include "core/download/mirror_source.h"
#include "core/download/uDownload.h"
#include "core/log/run_log.h"
#include "core/net/address_display.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace quenvo {

namespace {

constexpr std::size_t kCopyBufferSize = 128 * 1024;

} // namespace

bool TDownload::TryMirror() {
    if (Mirror.empty()) {
        return false;
    }
    const MirrorLocation mirror = LocateInMirror(Mirror, ListedName(targetFile_));
    // The mirror is a copy that anyone who can write to it may change: it serves only a file
    // whose sum a list at hand gives, so that what it serves is checked, never taken on trust.
    const std::string unlisted = MirrorRefusal();
    if (cancelled_.load()) {
        return true;
    }
    if (!unlisted.empty()) {
        mirrorNote_ =
            "El espejo no se usó (" + unlisted + "); se descargó de la dirección del catálogo";
        LogLine("Espejo: " + mirror.location + "; " + unlisted +
                "; se usa la dirección del catálogo");
        return false;
    }
    try {
        fromMirror_ = true;
        if (mirror.local) {
            CopyFromFolder(mirror.location);
        } else {
            requestUrl_ = NormalizeUrl(mirror.location);
            ProbeSize();
            if (!cancelled_.load()) {
                TransferBody();
            }
        }
        return true;
    } catch (const std::exception& error) {
        if (cancelled_.load()) {
            return true;
        }
        fromMirror_ = false;
        mirrorNote_ = std::string("El espejo no sirvió el archivo (") + error.what() +
                      "); se descargó de la dirección del catálogo";
        LogLine("Espejo: " + net::WithoutUserInfo(mirror.location) + "; " + error.what() +
                "; se usa la dirección del catálogo");
        // The catalogue's address starts with a clean slate; a file that the check refused
        // is gone already, and the bytes of a cut transfer are resumed.
        requestUrl_ = NormalizeUrl(sourceUrl_);
        totalSize_ = 0;
        retries_ = 0;
        checkNote_.clear();
        sumCheck_ = SumCheck::NotChecked;
        return false;
    }
}

std::string TDownload::MirrorRefusal() {
    if (!Sha256Sums) {
        return "no hay una lista de sumas SHA-256 con la que comprobar el archivo";
    }
    const Sha256List* list = Sha256Sums->Wait([this] { return cancelled_.load(); });
    if (list == nullptr) {
        return {};
    }
    if (list->Find(ListedName(targetFile_)).Verdict != Sha256Listing::Kind::Listed) {
        return "la lista de sumas SHA-256 no da una suma para el archivo";
    }
    return {};
}

void TDownload::CopyFromFolder(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    std::ifstream source(path, std::ios::binary);
    if (error || !source) {
        throw std::runtime_error("no está en «" + path + "»");
    }
    totalSize_ = static_cast<std::int64_t>(size);
    auto stream = std::make_unique<TDownloadStream>(
        std::make_unique<TFileStream>(targetFile_, TFileStream::Mode::Create));
    stream->OnWriteStream = [this](TDownloadStream&, std::int64_t position) {
        HandleWrite(position);
    };
    if (!stream->SetSize(0) ||
        (Sha256Sums && !stream->StartHash(0, [this] { return cancelled_.load(); }))) {
        throw std::runtime_error("No se pudo escribir el archivo descargado");
    }
    std::vector<char> buffer(kCopyBufferSize);
    while (!cancelled_.load()) {
        source.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const std::streamsize count = source.gcount();
        if (count <= 0) {
            break;
        }
        if (stream->Write(buffer.data(), count) != count) {
            throw std::runtime_error("No se pudo escribir el archivo descargado");
        }
    }
    if (cancelled_.load()) {
        return;
    }
    if (source.bad()) {
        throw std::runtime_error("no se pudo leer «" + path + "»");
    }
    Complete(stream);
}

} // namespace quenvo
