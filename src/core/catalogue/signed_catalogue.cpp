/*
 * Downloads, checks and keeps the signed set of four files: index, signature, catalogue and
 * SHA-256 list. FetchSignedCatalogue fetches them with fetchBytes, locks the kept set, and checks
 * them against LowestAcceptedSerial. It then replaces the kept files together and raises the
 * stored serial through keepHighestSerial. CheckKeptCatalogue reads the kept files under the same
 * lock and runs the same check. The highest accepted serial lives both in the state file, guarded
 * by its own lock, and in the kept index.
 */
#include "core/catalogue/signed_catalogue.h"

#include "core/catalogue/kept_set.h"
#include "core/log/run_log.h"
#include "core/log/run_log_lines.h"
#include "core/net/address_display.h"
#include "core/net/bounded_body.h"
#include "core/net/curl_easy.h"
#include "core/net/curl_setup.h"
#include "core/net/transfer_error_text.h"
#include "core/state/store_state.h"
#include "platform/file_lock.h"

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
    // The body is collected through KeepBoundedBody under limits.MaxBytes. TooLarge is only looked
    // at after the transfer ends.
    net::BoundedBody body{curl, limits.MaxBytes, {}, false};
    net::ApplyTransferDefaults(curl);
    net::ApplyStallLimits(curl, limits.ConnectSeconds, limits.StallSeconds);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Each fetch uses a fresh connection that is not kept for reuse.
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, net::KeepBoundedBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // A 404 counts as missing before the transfer's own result is looked at, so a failed transfer
    // with that status still returns nothing.
    if (status == 404 && missingIsEmpty) {
        return std::nullopt;
    }
    // Status 0 means no HTTP answer arrived, and the transfer error below is reported instead. Any
    // answer other than 200 is reported before the size or transfer checks, so a large error page
    // is reported by its status.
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

// -1 stands for no serial: serials read from an index are never negative, so any of them is
// higher.
std::int64_t highestSerial(const StoreState& state) {
    return state.highestCatalogueSerial.value_or(-1);
}

// The state file's contents, its damage told; an empty state without a file.
StoreState readState(const std::string& statePath, const StateNotice& tell) {
    // With no path, no state file is used: the state is empty and nothing is told.
    if (statePath.empty()) {
        return {};
    }
    LoadedStoreState loaded = LoadStoreState(statePath);
    if (!loaded.warning.empty() && tell) {
        tell(loaded.warning);
    }
    return std::move(loaded.state);
}

// Keeps `serial` in the state file when it is the highest yet, changing the file under its
// lock so that no other program's change is lost.
void keepHighestSerial(const std::string& statePath, std::int64_t serial, const StateNotice& tell) {
    if (statePath.empty()) {
        return;
    }
    bool busy = false;
    const std::unique_ptr<platform::FileLock> lock =
        platform::lockFile(StateLockPath(statePath), kStateLockWait, busy);
    // The state is read only after the lock is taken, so if another program saved a higher serial
    // meanwhile, this call returns without writing.
    StoreState state = readState(statePath, tell);
    if (serial <= highestSerial(state)) {
        return;
    }
    state.highestCatalogueSerial = serial;
    // When the lock wait ran out, saving is not attempted, so the file is never written without
    // the lock. That case is reported the same way as a failed save.
    if (busy || !SaveStoreState(statePath, state)) {
        // The set is accepted all the same: the kept index now holds the serial.
        const std::string error = SerialNotSavedText(statePath, serial);
        LogLine(StateFileLine(error));
        if (tell) {
            tell(error);
        }
    }
}

FetchError withLastGoodNote(const std::string& message, const std::string& catalogPath) {
    if (const std::optional<std::string> note = LastGoodCatalogueNote(catalogPath)) {
        return FetchError(message + "\n" + *note);
    }
    return FetchError(message);
}

} // namespace

std::optional<std::string> ReadKeptFile(const std::string& path) {
    // Binary mode keeps the bytes exactly as stored. An empty file gives an empty string, not
    // nothing.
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
    // Both a read error and the end of file stop the loop, and ferror tells them apart. A failed
    // read yields nothing even if some bytes came in.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        return std::nullopt;
    }
    return bytes;
}

std::string CatalogueSiblingPath(const std::string& catalogPath, const std::string& name) {
    // Example: "dir/catalog.json" with "x" gives "dir/x". A bare file name has an empty parent, so
    // the result is just "x".
    return (std::filesystem::path(catalogPath).parent_path() / name).string();
}

std::optional<std::int64_t> KeptIndexSerial(const std::string& catalogPath,
                                            const CatalogueKeys& keys) {
    const std::optional<std::string> index =
        ReadKeptFile(CatalogueSiblingPath(catalogPath, kSignedIndexFileName));
    const std::optional<std::string> signature =
        ReadKeptFile(CatalogueSiblingPath(catalogPath, kSignedIndexSignatureFileName));
    // The signature is verified before the index is parsed, so an unsigned file that merely reads
    // as an index never raises the serial.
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
    // Example: a state serial of 5 and a kept index of 7 give 7. With neither, both sides are -1.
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
        // Index and signature come first. A 404 on either leaves it empty, the catalogue and list
        // are then not fetched, and the check below refuses the incomplete set.
        files.Index = fetchBytes(CatalogueSiblingUrl(url, kSignedIndexFileName), limits, true);
        files.Signature =
            fetchBytes(CatalogueSiblingUrl(url, kSignedIndexSignatureFileName), limits, true);
        if (files.Index && files.Signature) {
            files.Catalogue = fetchBytes(url, limits, false);
            files.Sums = fetchBytes(CatalogueSiblingUrl(url, kSha256ListFileName), limits, true);
        }
        // The set is checked against the kept one and replaced while no other Quenvo
        // program reads or writes it.
        bool busy = false;
        // The lock is held to the end of the try block, through the replacement and
        // keepHighestSerial.
        const std::unique_ptr<platform::FileLock> lock = LockKeptSet(catalogPath, busy);
        if (busy) {
            throw FetchError(KeptSetBusyText(catalogPath));
        }
        // Read after the fetches: what another run saved meanwhile counts, and is kept.
        const CatalogueTrustCheck check = CheckSignedCatalogue(
            files, keys, secondsNow(),
            LowestAcceptedSerial(readState(statePath, tell), catalogPath, keys));
        if (!check.accepted()) {
            throw FetchError(CatalogueRefusalText(check.Refusal));
        }
        const std::vector<std::string> paths = KeptSetPaths(catalogPath);
        // All four files go to ReplaceKeptSet together, paired with KeptSetPaths in this order.
        if (!ReplaceKeptSet(catalogPath, {{paths[0], *files.Catalogue},
                                          {paths[1], *files.Sums},
                                          {paths[2], *files.Signature},
                                          {paths[3], *files.Index}})) {
            throw FetchError("No se pudo escribir el archivo \"" + catalogPath + "\"");
        }
        // The serial is stored only after the files are replaced, so a failed write leaves the
        // state file's serial as it was.
        keepHighestSerial(statePath, check.Index->Serial, tell);
        LogLine(CatalogueFetchLine(url, {}, true));
    } catch (const FetchError& error) {
        LogLine(CatalogueFetchLine(url, error.what(), false));
        throw withLastGoodNote(error.what(), catalogPath);
    }
}

std::string KeptSetBusyText(const std::string& catalogPath) {
    return "El catálogo guardado \"" + catalogPath +
           "\" está ocupado por otro programa de Quenvo; inténtelo de nuevo más tarde.";
}

CatalogueTrustCheck CheckKeptCatalogue(const std::string& catalogPath, const CatalogueKeys& keys,
                                       const std::string& statePath, const StateNotice& tell,
                                       SignedCatalogueFiles* read) {
    // Read whole: a replacement under way in another program finishes first. Without the
    // lock the set is read as it stands, and a mixture is refused as any altered set is.
    bool busy = false;
    const std::unique_ptr<platform::FileLock> lock = LockKeptSet(catalogPath, busy);
    SignedCatalogueFiles files;
    files.Index = ReadKeptFile(CatalogueSiblingPath(catalogPath, kSignedIndexFileName));
    files.Signature =
        ReadKeptFile(CatalogueSiblingPath(catalogPath, kSignedIndexSignatureFileName));
    files.Catalogue = ReadKeptFile(catalogPath);
    files.Sums = ReadKeptFile(CatalogueSiblingPath(catalogPath, kSha256ListFileName));
    const StoreState state = readState(statePath, tell);
    CatalogueTrustCheck check = CheckSignedCatalogue(
        files, keys, secondsNow(), LowestAcceptedSerial(state, catalogPath, keys));
    if (read != nullptr) {
        *read = std::move(files);
    }
    return check;
}

std::string KeptCatalogueRefusalText(CatalogueRefusal refusal) {
    return "No se muestra el catálogo guardado: " + CatalogueRefusalText(refusal);
}

} // namespace quenvo
