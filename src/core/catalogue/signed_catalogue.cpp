#include "core/catalogue/signed_catalogue.h"

#include "core/common/file_replacement.h"
#include "core/log/run_log.h"
#include "core/log/run_log_lines.h"
#include "core/net/address_display.h"
#include "core/net/bounded_body.h"
#include "core/net/curl_easy.h"
#include "core/net/curl_setup.h"
#include "core/net/transfer_error_text.h"
#include "core/state/store_state.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <curl/curl.h>
#include <filesystem>
#include <memory>
#include <optional>

namespace quenvo {

namespace {

// The body of a 200 answer; nothing for a 404 (not published) when `missingIsEmpty`.
// Every other outcome is the fetch's failure, worded as the catalogue fetch words it.
std::optional<std::string> fetchBytes(const std::string& url, FetchLimits limits,
                                      bool missingIsEmpty) {
    net::EnsureCurlInitialised();
    const net::CurlEasy handle = net::MakeCurlEasy();
    if (!handle) {
        throw FetchError("No se pudo iniciar el cliente HTTP");
    }
    CURL* curl = handle.get();
    net::BoundedBody body{curl, limits.MaxBytes, {}, false};
    net::ApplyTransferDefaults(curl);
    net::ApplyStallLimits(curl, limits.ConnectSeconds, limits.StallSeconds);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, net::KeepBoundedBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status == 404 && missingIsEmpty) {
        return std::nullopt;
    }
    if (status != 0 && status != 200) {
        throw FetchError("Respuesta inesperada del servidor: código " + std::to_string(status) +
                         " (" + net::WithoutUserInfo(url) + ")");
    }
    if (body.TooLarge) {
        throw FetchError("El archivo de " + net::WithoutUserInfo(url) + " es demasiado grande");
    }
    if (result != CURLE_OK) {
        throw FetchError("No se pudo descargar el catálogo de " + net::WithoutUserInfo(url) + ": " +
                         net::TransferErrorText(result));
    }
    return std::move(body.Text);
}

std::int64_t secondsNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::int64_t highestSerial(const StoreState& state) {
    return state.highestCatalogueSerial.value_or(-1);
}

// The state file's contents, its damage told; an empty state without a file.
StoreState readState(const std::string& statePath, const StateNotice& tell) {
    if (statePath.empty()) {
        return {};
    }
    LoadedStoreState loaded = LoadStoreState(statePath);
    if (!loaded.warning.empty() && tell) {
        tell(loaded.warning);
    }
    return std::move(loaded.state);
}

FetchError withLastGoodNote(const std::string& message, const std::string& catalogPath) {
    if (const std::optional<std::string> note = LastGoodCatalogueNote(catalogPath)) {
        return FetchError(message + "\n" + *note);
    }
    return FetchError(message);
}

} // namespace

std::optional<std::string> ReadKeptFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return std::nullopt;
    }
    std::string bytes;
    std::array<char, 64 * 1024> buffer{};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) {
        bytes.append(buffer.data(), got);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        return std::nullopt;
    }
    return bytes;
}

std::string CatalogueSiblingPath(const std::string& catalogPath, const std::string& name) {
    return (std::filesystem::path(catalogPath).parent_path() / name).string();
}

std::optional<std::int64_t> KeptIndexSerial(const std::string& catalogPath,
                                            const CatalogueKeys& keys) {
    const std::optional<std::string> index =
        ReadKeptFile(CatalogueSiblingPath(catalogPath, kSignedIndexFileName));
    const std::optional<std::string> signature =
        ReadKeptFile(CatalogueSiblingPath(catalogPath, kSignedIndexSignatureFileName));
    if (!index || !signature || !SignedByTrustedKey(*index, *signature, keys)) {
        return std::nullopt;
    }
    if (const std::optional<SignedIndex> parsed = ParseSignedIndex(*index)) {
        return parsed->Serial;
    }
    return std::nullopt;
}

std::int64_t LowestAcceptedSerial(const StoreState& state, const std::string& catalogPath,
                                  const CatalogueKeys& keys) {
    return std::max(highestSerial(state), KeptIndexSerial(catalogPath, keys).value_or(-1));
}

std::string SerialNotSavedText(const std::string& statePath, std::int64_t serial) {
    return "No se pudo guardar en el archivo de estado de Quenvo \"" + statePath +
           "\" el número de serie del catálogo aceptado (" + std::to_string(serial) +
           "): solo el catálogo guardado junto al programa impide volver a uno más antiguo.";
}

void FetchSignedCatalogue(const std::string& url, const std::string& catalogPath,
                          const CatalogueKeys& keys, const std::string& statePath,
                          const StateNotice& tell, FetchLimits limits) {
    try {
        SignedCatalogueFiles files;
        files.Index = fetchBytes(CatalogueSiblingUrl(url, kSignedIndexFileName), limits, true);
        files.Signature =
            fetchBytes(CatalogueSiblingUrl(url, kSignedIndexSignatureFileName), limits, true);
        if (files.Index && files.Signature) {
            files.Catalogue = fetchBytes(url, limits, false);
            files.Sums = fetchBytes(CatalogueSiblingUrl(url, kSha256ListFileName), limits, true);
        }
        // Read after the fetches: what another run saved meanwhile counts, and is kept.
        StoreState state = readState(statePath, tell);
        const CatalogueTrustCheck check = CheckSignedCatalogue(
            files, keys, secondsNow(), LowestAcceptedSerial(state, catalogPath, keys));
        if (!check.accepted()) {
            throw FetchError(CatalogueRefusalText(check.Refusal));
        }
        // The index last: a set cut short by a failed write fails its next check.
        const bool written =
            ReplaceFileContent(catalogPath, *files.Catalogue) &&
            ReplaceFileContent(CatalogueSiblingPath(catalogPath, kSha256ListFileName),
                               *files.Sums) &&
            ReplaceFileContent(CatalogueSiblingPath(catalogPath, kSignedIndexSignatureFileName),
                               *files.Signature) &&
            ReplaceFileContent(CatalogueSiblingPath(catalogPath, kSignedIndexFileName),
                               *files.Index);
        if (!written) {
            throw FetchError("No se pudo escribir el archivo \"" + catalogPath + "\"");
        }
        if (!statePath.empty() && check.Index->Serial > highestSerial(state)) {
            state.highestCatalogueSerial = check.Index->Serial;
            if (!SaveStoreState(statePath, state)) {
                // The set is accepted all the same: the kept index now holds the serial.
                const std::string error = SerialNotSavedText(statePath, check.Index->Serial);
                LogLine(StateFileLine(error));
                if (tell) {
                    tell(error);
                }
            }
        }
        LogLine(CatalogueFetchLine(url, {}, true));
    } catch (const FetchError& error) {
        LogLine(CatalogueFetchLine(url, error.what(), false));
        throw withLastGoodNote(error.what(), catalogPath);
    }
}

CatalogueTrustCheck CheckKeptCatalogue(const std::string& catalogPath, const CatalogueKeys& keys,
                                       const std::string& statePath, const StateNotice& tell) {
    SignedCatalogueFiles files;
    files.Index = ReadKeptFile(CatalogueSiblingPath(catalogPath, kSignedIndexFileName));
    files.Signature =
        ReadKeptFile(CatalogueSiblingPath(catalogPath, kSignedIndexSignatureFileName));
    files.Catalogue = ReadKeptFile(catalogPath);
    files.Sums = ReadKeptFile(CatalogueSiblingPath(catalogPath, kSha256ListFileName));
    const StoreState state = readState(statePath, tell);
    return CheckSignedCatalogue(files, keys, secondsNow(),
                                LowestAcceptedSerial(state, catalogPath, keys));
}

std::string KeptCatalogueRefusalText(CatalogueRefusal refusal) {
    return "No se muestra el catálogo guardado: " + CatalogueRefusalText(refusal);
}

} // namespace quenvo
