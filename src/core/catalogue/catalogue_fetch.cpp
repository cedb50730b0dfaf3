/*
 * Downloads the catalogue over HTTP with libcurl into a replacement file, and puts that file in
 * place only after a complete 200 answer. writeToFile checks the status and a size limit on every
 * chunk through the shared Sink. FetchCatalogue then turns the Sink flags, the curl result and the
 * status into one FetchError message, checked in that order. FetchCatalogueKeepingLastGood logs
 * each attempt and, on failure, appends a note dated by the kept file when one exists.
 */
#include "core/catalogue/catalogue_fetch.h"

#include "core/common/file_replacement.h"
#include "core/log/run_log.h"
#include "core/log/run_log_lines.h"
#include "core/net/address_display.h"
#include "core/net/curl_easy.h"
#include "core/net/curl_setup.h"
#include "core/net/transfer_error_text.h"
#include "platform/clock.h"
#include "platform/error_number_text.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <curl/curl.h>
#include <filesystem>
#include <memory>
#include <system_error>

namespace quenvo {

namespace {

// Shared between FetchCatalogue and writeToFile: the flags record why the callback stopped, since
// curl itself reports only a write error.
struct Sink {
    std::FILE* File = nullptr;
    CURL* Handle = nullptr;
    std::size_t MaxBytes = 0;
    std::size_t Written = 0;
    bool WriteFailed = false;
    bool StatusRejected = false;
    bool TooLarge = false;
};

// Only the body of a 200 answer goes into the file; an error page is never stored.
std::size_t writeToFile(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    long status = 0;
    curl_easy_getinfo(sink->Handle, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) {
        sink->StatusRejected = true;
        return 0;
    }
    const std::size_t bytes = size * count;
    // Subtracting instead of adding keeps the check from overflowing; Written never exceeds
    // MaxBytes, so the difference is never negative. With MaxBytes 100 and Written 90, a 20-byte
    // chunk stops the transfer.
    if (bytes > sink->MaxBytes - sink->Written) {
        sink->TooLarge = true;
        return 0;
    }
    sink->Written += bytes;
    if (std::fwrite(data, 1, bytes, sink->File) != bytes) {
        sink->WriteFailed = true;
        return 0;
    }
    return bytes;
}

} // namespace

void FetchCatalogue(const std::string& url, const std::string& path, FetchLimits limits) {
    // The response goes to a file of its own beside the catalogue; only a whole 200 answer
    // takes the catalogue's place, so a failed or cut-off fetch leaves the last good one.
    // Cleared first: Windows' own file functions leave errno as it was, and a stale number
    // would name a wrong reason.
    errno = 0;
    FileReplacement partial(path);
    if (!partial.isOpen()) {
        const int error = errno;
        throw FetchError("No se pudo crear el archivo \"" + path + "\"" +
                         (error != 0 ? ": " + platform::errorNumberText(error) : std::string()));
    }

    net::EnsureCurlInitialised();
    net::CurlEasy handle = net::MakeCurlEasy();
    if (!handle) {
        throw FetchError("No se pudo iniciar el cliente HTTP");
    }
    CURL* curl = handle.get();
    Sink sink{partial.file(), curl, limits.MaxBytes};
    net::ApplyTransferDefaults(curl);
    net::ApplyStallLimits(curl, limits.ConnectSeconds, limits.StallSeconds);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeToFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);

    const CURLcode result = curl_easy_perform(curl);
    // The Sink flags are checked before the curl result, because a refused chunk shows up there
    // only as a generic write error.
    if (sink.WriteFailed) {
        throw FetchError("No se pudo escribir el archivo \"" + path + "\"");
    }
    if (sink.TooLarge) {
        throw FetchError("El archivo de " + net::WithoutUserInfo(url) + " es demasiado grande");
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // A status refusal also makes curl fail, so it is left to the status check below, which names
    // the code.
    if (result != CURLE_OK && !sink.StatusRejected) {
        throw FetchError("No se pudo descargar el catálogo de " + net::WithoutUserInfo(url) + ": " +
                         net::TransferErrorText(result));
    }
    if (status != 200) {
        throw FetchError("Respuesta inesperada del servidor: código " + std::to_string(status) +
                         " (" + net::WithoutUserInfo(url) + ")");
    }
    // Only now does the new file replace the catalogue.
    if (!partial.commit()) {
        throw FetchError("No se pudo escribir el archivo \"" + path + "\"");
    }
}

std::optional<std::string> LastGoodCatalogueNote(const std::string& path) {
    std::error_code error;
    const std::filesystem::path file(path);
    const auto size = std::filesystem::file_size(file, error);
    // A missing, unreadable or empty file offers no fallback, so there is no note.
    if (error || size == 0) {
        return std::nullopt;
    }
    const auto written = std::filesystem::last_write_time(file, error);
    if (error) {
        return std::nullopt;
    }
    // The file clock is converted to the system clock before time_t, then to local time, and shown
    // as day/month/year hours:minutes.
    const std::time_t when =
        std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written));
    std::tm local{};
    if (!platform::localTime(when, local)) {
        return std::nullopt;
    }
    char date[32] = {};
    std::strftime(date, sizeof date, "%d/%m/%Y %H:%M", &local);
    return std::string("Se muestra el último catálogo descargado (") + date + ")";
}

void FetchCatalogueKeepingLastGood(const std::string& url, const std::string& path,
                                   FetchLimits limits) {
    try {
        FetchCatalogue(url, path, limits);
        LogLine(CatalogueFetchLine(url, {}, false));
    } catch (const FetchError& error) {
        LogLine(CatalogueFetchLine(url, error.what(), false));
        // With a kept catalogue the error gains a second line saying which one is shown; without
        // one the original error goes on unchanged.
        if (const std::optional<std::string> note = LastGoodCatalogueNote(path)) {
            throw FetchError(std::string(error.what()) + "\n" + *note);
        }
        throw;
    }
}

} // namespace quenvo
