#include "core/catalogue/catalogue_fetch.h"

#include "core/net/curl_setup.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <curl/curl.h>
#include <memory>

namespace quenvo {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
struct CurlCleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

struct Sink {
    std::FILE* File = nullptr;
    CURL* Handle = nullptr;
    bool WriteFailed = false;
    bool StatusRejected = false;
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
    if (std::fwrite(data, 1, bytes, sink->File) != bytes) {
        sink->WriteFailed = true;
        return 0;
    }
    return bytes;
}

} // namespace

void FetchCatalogue(const std::string& url, const std::string& path, FetchLimits limits) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        throw FetchError("No se pudo crear el archivo \"" + path + "\": " + std::strerror(errno));
    }
    net::EnsureCurlInitialised();
    std::unique_ptr<CURL, CurlCleanup> handle(curl_easy_init());
    if (!handle) {
        throw FetchError("No se pudo iniciar el cliente HTTP");
    }
    CURL* curl = handle.get();
    Sink sink{file.get(), curl};
    char errorText[CURL_ERROR_SIZE] = {};
    net::ApplyTransferDefaults(curl);
    net::ApplyStallLimits(curl, limits.ConnectSeconds, limits.StallSeconds);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeToFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);

    const CURLcode result = curl_easy_perform(curl);
    if (sink.WriteFailed) {
        throw FetchError("No se pudo escribir el archivo \"" + path + "\"");
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (result != CURLE_OK && !sink.StatusRejected) {
        const char* detail = errorText[0] != '\0' ? errorText : curl_easy_strerror(result);
        throw FetchError(std::string("No se pudo descargar el catálogo de ") + url + ": " + detail);
    }
    if (status != 200) {
        throw FetchError("Respuesta inesperada del servidor: código " + std::to_string(status) +
                         " (" + url + ")");
    }
    if (std::fflush(file.get()) != 0) {
        throw FetchError("No se pudo escribir el archivo \"" + path + "\"");
    }
}

} // namespace quenvo
