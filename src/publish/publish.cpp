/*
 * A command-line tool for catalogue publishers with four commands. keygen makes an ECDSA P-256 key
 * pair, and check reports what the store would stop at or show wrongly in a catalogue. hash writes
 * the SHA-256 list of the installers the catalogue names, and sign writes a signed index over the
 * catalogue and that list. check and hash share applicationsOf and problemsOf, so hash only sums
 * applications that check finds sound. Before anything is written, sign verifies its own signature
 * with the store's verifier. Each command returns kDone, kProblems or kUsage and prints its
 * messages in Spanish.
 */
#include "publish/publish.h"

#include "core/catalogue/catalogue_json.h"
#include "core/catalogue/catalogue_trust.h"
#include "core/catalogue/file_name_rule.h"
#include "core/catalogue/signed_catalogue.h"
#include "core/catalogue/signed_index.h"
#include "core/common/conversions.h"
#include "core/common/file_replacement.h"
#include "core/inventory/installed_marks.h"
#include "platform/formats/ecdsa_key.h"
#include "platform/sha256.h"
#include "platform/signature.h"

#include <array>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <optional>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace quenvo::publish {

namespace {

namespace fs = std::filesystem;
using simdjson::dom::element;
using simdjson::dom::element_type;

// The store's pictures: ImageList1 shows nothing for an index outside them.
constexpr int kPictureCount = 53;
// Each application object must hold exactly this many values. The indices below count from zero
// into Application::Values, so messages call them values 2, 6 and 13.
constexpr std::size_t kValueCount = 13;
constexpr std::size_t kExeName = 1;
constexpr std::size_t kDownloadSizeBytes = 5;
constexpr std::size_t kImageIndex = 12;

// Deleters so that unique_ptr frees OpenSSL keys and contexts and closes files on every return
// path.
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

const char* const kUsageText =
    "Uso:\n"
    "  quenvo-publish keygen CLAVE_PRIVADA CLAVE_PUBLICA\n"
    "  quenvo-publish check CATALOGO\n"
    "  quenvo-publish hash CATALOGO CARPETA\n"
    "  quenvo-publish sign --key CLAVE --serial N --expires AAAA-MM-DD CARPETA\n";

// One application as the store walks it: its place and its 13 values.
struct Application {
    // Category and Index are 1-based, matching the numbers printed in messages.
    std::size_t Category = 0;
    std::string CategoryName;
    std::size_t Index = 0;
    std::string Name;
    // The member's values in document order; empty unless WholeObject.
    std::vector<element> Values;
    // False when the member is not a JSON object, which problemsOf then reports as not having 13
    // values.
    bool WholeObject = false;
};

// Gives text such as: categoría 2 "A", aplicación 5 "B".
std::string place(const Application& app) {
    return "categoría " + std::to_string(app.Category) + " \"" + app.CategoryName +
           "\", aplicación " + std::to_string(app.Index) + " \"" + app.Name + "\"";
}

// Every member of every category, in document order; categories that are not objects are
// reported through `problems`.
std::vector<Application> applicationsOf(element root, std::vector<std::string>& problems) {
    std::vector<Application> apps;
    std::size_t categoryIndex = 0;
    // The unchecked get_object is valid because every caller passes a root that loadDocument has
    // already required to be an object.
    const simdjson::dom::object categories = root.get_object().value_unsafe();
    for (const auto category : categories) {
        // Counted before the type check, so a skipped category still uses up its number.
        ++categoryIndex;
        if (category.value.type() != element_type::OBJECT) {
            problems.push_back("categoría " + std::to_string(categoryIndex) + " \"" +
                               std::string(category.key) +
                               "\": no es un objeto de aplicaciones; el árbol la muestra mal");
            continue;
        }
        std::size_t appIndex = 0;
        const simdjson::dom::object members = category.value.get_object().value_unsafe();
        for (const auto member : members) {
            Application app;
            app.Category = categoryIndex;
            app.CategoryName = std::string(category.key);
            // Numbering starts again at 1 in each category.
            app.Index = ++appIndex;
            app.Name = std::string(member.key);
            // A member that is not an object is still listed, with no values, so that problemsOf
            // reports it.
            if (member.value.type() == element_type::OBJECT) {
                app.WholeObject = true;
                const simdjson::dom::object values = member.value.get_object().value_unsafe();
                for (const auto value : values) {
                    app.Values.push_back(value.value);
                }
            }
            apps.push_back(std::move(app));
        }
    }
    return apps;
}

std::optional<JsonDocument> loadDocument(const std::string& path, std::ostream& err) {
    std::optional<JsonDocument> document = LoadJsonFile(path);
    // A file that does not parse and a root that is not an object get the same message.
    if (!document || document->Root.type() != element_type::OBJECT) {
        err << "\"" << path << "\" no es un catálogo JSON legible: la tienda mostraría un árbol "
            << "vacío\n";
        return std::nullopt;
    }
    return document;
}

// What the store would stop at or show wrongly in one application; empty when nothing.
std::vector<std::string> problemsOf(const Application& app) {
    std::vector<std::string> problems;
    // A wrong count is reported alone, because the fixed indices below would point at the wrong
    // values.
    if (!app.WholeObject || app.Values.size() != kValueCount) {
        problems.push_back("no tiene exactamente 13 valores; la tienda desplaza sus valores y los "
                           "de las aplicaciones siguientes");
        return problems;
    }
    for (std::size_t i = 0; i < kValueCount; ++i) {
        const element_type type = app.Values[i].type();
        if (type == element_type::NULL_VALUE) {
            problems.push_back("el valor " + std::to_string(i + 1) +
                               " es null; la carga del catálogo se detiene (\"" +
                               NullValueError().what() + "\")");
        } else if (type == element_type::ARRAY || type == element_type::OBJECT) {
            problems.push_back("el valor " + std::to_string(i + 1) +
                               " no es un valor simple; la tienda desplaza los valores");
        }
    }
    // The numeric and name checks below run only when all 13 values are non-null scalars.
    if (!problems.empty()) {
        return problems;
    }
    const std::string image = ScalarText(app.Values[kImageIndex]);
    try {
        // For example, "60" is reported as outside 0..52, and text that StrToInt rejects lands in
        // the catch below.
        const std::int32_t index = StrToInt(image);
        if (index < 0 || index >= kPictureCount) {
            problems.push_back("el índice de imagen " + image +
                               " está fuera de 0..52; la fila se muestra sin imagen");
        }
    } catch (const InvalidIntegerError& error) {
        problems.push_back(
            std::string("el índice de imagen no es un entero; la carga se detiene (") +
            error.what() + ")");
    }
    const std::string size = ScalarText(app.Values[kDownloadSizeBytes]);
    try {
        // Zero is accepted; only a negative size is a problem.
        if (StrToInt64(size) < 0) {
            problems.push_back("el tamaño de descarga " + size + " es negativo");
        }
    } catch (const InvalidIntegerError& error) {
        problems.push_back(
            std::string("el tamaño de descarga no es un entero; la reconciliación se detiene (") +
            error.what() + ")");
    }
    const std::string exe = ScalarText(app.Values[kExeName]);
    // FileNameFault gives the reason when the name is not a plain file name.
    if (const std::optional<std::string> fault = FileNameFault(exe)) {
        problems.push_back("el nombre del instalador \"" + ShownFileName(exe) +
                           "\" no es un nombre de archivo simple (" + *fault +
                           "); la tienda rechaza la aplicación");
    }
    return problems;
}

int check(const std::string& path, std::ostream& out, std::ostream& err) {
    const std::optional<JsonDocument> document = loadDocument(path, err);
    if (!document) {
        return kProblems;
    }
    std::vector<std::string> problems;
    const std::vector<Application> apps = applicationsOf(document->Root, problems);
    for (const Application& app : apps) {
        for (const std::string& problem : problemsOf(app)) {
            problems.push_back(place(app) + ": " + problem);
        }
    }
    // The store's own load and size reading, as a last word on the whole document.
    CatalogTree tree;
    CatalogueWalkState state;
    // Runs the store's own loader and MarkInstalled with no installed marks. Its exception becomes
    // a problem only when the per-application checks found none, so the same fault is not reported
    // twice.
    try {
        LoadCatalogue(tree, state, path);
        MarkInstalled(tree, {}, ',');
    } catch (const std::exception& error) {
        if (problems.empty()) {
            problems.push_back(std::string("la carga de la tienda se detiene: ") + error.what());
        }
    }
    for (const std::string& problem : problems) {
        out << problem << "\n";
    }
    // The count covers every application found, faulty ones included.
    out << apps.size() << " aplicaciones, " << problems.size() << " problemas\n";
    return problems.empty() ? kDone : kProblems;
}

std::optional<std::string> sha256OfFile(const fs::path& path) {
    // Opened in binary mode, so the sum covers the exact bytes on disk.
    const std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        return std::nullopt;
    }
    platform::Sha256 hash;
    // Reads of 64 KiB keep memory use flat however large the installer is.
    std::array<char, 64 * 1024> buffer{};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0) {
        hash.update(buffer.data(), got);
    }
    // fread returns 0 both at the end and on an error. ferror tells the two apart, so a read error
    // gives nullopt rather than the sum of a truncated file.
    if (std::ferror(file.get()) != 0) {
        return std::nullopt;
    }
    return hash.finishHex();
}

int hash(const std::string& catalogPath, const std::string& folder, std::ostream& out,
         std::ostream& err) {
    const std::optional<JsonDocument> document = loadDocument(catalogPath, err);
    if (!document) {
        // Here an unreadable catalogue is a usage failure, whereas check reports it as kProblems.
        return kUsage;
    }
    std::vector<std::string> problems;
    std::map<std::string, std::string> sums;
    for (const Application& app : applicationsOf(document->Root, problems)) {
        // Only applications without check problems are read, so StrToInt64 below works on a size
        // that problemsOf has already parsed and cannot throw.
        if (!problemsOf(app).empty()) {
            problems.push_back(place(app) + ": no se puede leer (véase \"check\")");
            continue;
        }
        const std::string exe = ScalarText(app.Values[kExeName]);
        const fs::path file = fs::path(folder) / exe;
        std::error_code error;
        // The error form of file_size fails for a missing file and for anything it cannot size.
        const auto size = fs::file_size(file, error);
        if (error) {
            problems.push_back(place(app) + ": falta el instalador \"" + file.string() + "\"");
            continue;
        }
        const std::int64_t declared = StrToInt64(ScalarText(app.Values[kDownloadSizeBytes]));
        // A size mismatch is reported, but the file is still summed and listed.
        if (static_cast<std::int64_t>(size) != declared) {
            problems.push_back(place(app) + ": \"" + exe + "\" mide " + std::to_string(size) +
                               " bytes y el catálogo dice " + std::to_string(declared));
        }
        const std::optional<std::string> sum = sha256OfFile(file);
        if (!sum) {
            problems.push_back(place(app) + ": no se pudo leer \"" + file.string() + "\"");
            continue;
        }
        // Keyed by installer name, so two applications with the same installer leave one line, and
        // the list comes out in name order.
        sums[exe] = *sum;
    }
    std::string list;
    for (const auto& [name, sum] : sums) {
        // Each line is the hex sum, two spaces and the name, the layout sha256sum reads.
        list.append(sum).append("  ").append(name).append("\n");
    }
    const std::string listPath = CatalogueSiblingPath(catalogPath, kSha256ListFileName);
    // The list is written even when problems were found; it then leaves out the applications that
    // failed.
    if (!ReplaceFileContent(listPath, list)) {
        err << "No se pudo escribir \"" << listPath << "\"\n";
        return kUsage;
    }
    for (const std::string& problem : problems) {
        out << problem << "\n";
    }
    out << listPath << ": " << sums.size() << " sumas, " << problems.size() << " problemas\n";
    return problems.empty() ? kDone : kProblems;
}

// A new file that only its owner may read; an existing one is never overwritten.
std::unique_ptr<std::FILE, FileClose> createPrivate(const std::string& path) {
    // O_EXCL makes creation fail when the path exists. Mode 0600 gives access to the owner only,
    // and the umask can only narrow it.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return nullptr;
    }
    std::unique_ptr<std::FILE, FileClose> file(fdopen(descriptor, "w"));
    // When fdopen fails the descriptor is still unowned and is closed here; on success the FILE
    // owns it.
    if (!file) {
        ::close(descriptor);
    }
    return file;
}

// Closes the file, reporting what its buffered bytes met on the way to the disk.
bool closeChecked(std::unique_ptr<std::FILE, FileClose> file) {
    // fclose flushes the buffer, so a write error that only shows at the flush comes back here as
    // a nonzero result.
    return std::fclose(file.release()) == 0;
}

int keygen(const std::string& privatePath, const std::string& publicPath, std::ostream& out,
           std::ostream& err) {
    // Returns null when OpenSSL cannot make the key.
    const std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_EC_gen("P-256"));
    if (!key) {
        err << "OpenSSL no pudo generar la clave\n";
        return kUsage;
    }
    auto privateFile = createPrivate(privatePath);
    if (!privateFile) {
        err << "No se pudo crear \"" << privatePath << "\" (¿ya existe?)\n";
        return kUsage;
    }
    // No cipher is given, so the private key is written to the PEM file unencrypted.
    const bool privateWritten = PEM_write_PrivateKey(privateFile.get(), key.get(), nullptr, nullptr,
                                                     0, nullptr, nullptr) == 1;
    // A key half written, or whose close failed, is no key: nothing is left behind.
    if (!closeChecked(std::move(privateFile)) || !privateWritten) {
        err << "No se pudo escribir \"" << privatePath << "\"\n";
        fs::remove(privatePath);
        return kUsage;
    }
    // Both files or neither: a private key without its public half would be signed with
    // but never trusted.
    std::unique_ptr<std::FILE, FileClose> publicFile(std::fopen(publicPath.c_str(), "wx"));
    // The "x" in the fopen mode makes creation fail on an existing file. Unlike the private file,
    // the public one gets the default permissions.
    if (!publicFile) {
        err << "No se pudo crear \"" << publicPath << "\" (¿ya existe?)\n";
        fs::remove(privatePath);
        return kUsage;
    }
    const bool publicWritten = PEM_write_PUBKEY(publicFile.get(), key.get()) == 1;
    if (!closeChecked(std::move(publicFile)) || !publicWritten) {
        err << "No se pudo escribir \"" << publicPath << "\"\n";
        // Both files are removed, so that no half pair is left behind.
        fs::remove(publicPath);
        fs::remove(privatePath);
        return kUsage;
    }
    out << "Clave privada: " << privatePath << " (guárdela fuera de línea)\n"
        << "Clave pública: " << publicPath << " (para QUENVO_CATALOG_KEYS)\n";
    return kDone;
}

// Signs with two EVP_DigestSign calls. The first, with a null buffer, gets the largest possible
// signature length and the second signs. ECDSA signatures vary in length, so the text is then
// trimmed to the bytes actually written. The DER form OpenSSL produces is what
// verifyEcdsaP256Sha256 takes.
std::optional<std::string> signBytes(EVP_PKEY* key, const std::string& bytes) {
    const std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    std::size_t size = 0;
    if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key) != 1 ||
        EVP_DigestSign(context.get(), nullptr, &size,
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != 1) {
        return std::nullopt;
    }
    std::string signature(size, '\0');
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != 1) {
        return std::nullopt;
    }
    signature.resize(size);
    return signature;
}

// The point of the key's public half, as the store holds a trusted key.
std::optional<formats::EcP256PublicKey> publicPoint(EVP_PKEY* key) {
    // With a null target pointer, i2d_PUBKEY allocates the DER buffer, which is freed below once
    // it has been copied.
    unsigned char* der = nullptr;
    const int size = i2d_PUBKEY(key, &der);
    if (size <= 0) {
        return std::nullopt;
    }
    const std::string bytes(reinterpret_cast<const char*>(der), static_cast<std::size_t>(size));
    OPENSSL_free(der);
    // A key this does not accept as P-256 makes sign refuse it.
    return formats::p256KeyFromSpkiDer(bytes);
}

int sign(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string keyPath;
    std::string serialText;
    std::string expiresText;
    std::string folder;
    // Scanning starts past the command word, and each option takes the next word. An option left
    // as the last word, a second folder or an unknown "--" word prints the usage; a repeated
    // option keeps its last value.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--key" && hasValue) {
            keyPath = args[++i];
        } else if (args[i] == "--serial" && hasValue) {
            serialText = args[++i];
        } else if (args[i] == "--expires" && hasValue) {
            expiresText = args[++i];
        } else if (folder.empty() && !args[i].starts_with("--")) {
            folder = args[i];
        } else {
            err << kUsageText;
            return kUsage;
        }
    }
    std::optional<std::int64_t> serial;
    // Any text StrToInt64 rejects leaves serial empty, and that is reported as a usage error
    // below.
    try {
        serial = StrToInt64(serialText);
    } catch (const InvalidIntegerError&) {
    }
    // The index holds until the end of that day, UTC.
    const std::optional<std::int64_t> expires = ParseUtcInstant(expiresText + "T23:59:59Z");
    if (keyPath.empty() || folder.empty() || !serial || *serial < 0 || !expires) {
        err << kUsageText;
        return kUsage;
    }
    const std::unique_ptr<std::FILE, FileClose> keyFile(std::fopen(keyPath.c_str(), "rb"));
    // A missing file, unreadable PEM and a key without a usable P-256 point all end in the same
    // message below.
    const std::unique_ptr<EVP_PKEY, KeyFree> key(
        keyFile ? PEM_read_PrivateKey(keyFile.get(), nullptr, nullptr, nullptr) : nullptr);
    const std::optional<formats::EcP256PublicKey> point =
        key ? publicPoint(key.get()) : std::nullopt;
    if (!point) {
        err << "\"" << keyPath << "\" no es una clave privada ECDSA P-256 en PEM\n";
        return kUsage;
    }
    const std::string indexPath = (fs::path(folder) / kSignedIndexFileName).string();
    const std::string signaturePath = (fs::path(folder) / kSignedIndexSignatureFileName).string();
    // Stores refuse a serial below one they have accepted: a lower one would freeze every
    // store on the set it replaces.
    std::error_code missing;
    // When there is no index, any non-negative serial is accepted. An error from exists also
    // counts as no index.
    if (fs::exists(indexPath, missing)) {
        const std::optional<std::string> kept = ReadKeptFile(indexPath);
        const std::optional<SignedIndex> current =
            kept ? ParseSignedIndex(*kept) : std::optional<SignedIndex>();
        if (!current) {
            err << "\"" << indexPath << "\" no es un índice legible: sin él no se sabe qué "
                << "número de serie superar; bórrelo si sabe que ningún cliente lo tiene\n";
            return kUsage;
        }
        // An equal serial is refused as well as a lower one.
        if (*serial <= current->Serial) {
            err << "El número de serie " << *serial << " no es mayor que el del índice actual ("
                << current->Serial << ")\n";
            return kUsage;
        }
    }
    SignedIndex index;
    index.Serial = *serial;
    index.ExpiresAt = *expires;
    // Records the byte size and SHA-256 hex of the catalogue and of the hash list, so both must be
    // readable in the folder.
    for (const char* name : {kCatalogueFileName, kSha256ListFileName}) {
        const std::string path = (fs::path(folder) / name).string();
        const std::optional<std::string> bytes = ReadKeptFile(path);
        if (!bytes) {
            err << "No se pudo leer \"" << path << "\"\n";
            return kUsage;
        }
        index.Files[name] = {static_cast<std::int64_t>(bytes->size()), Sha256Hex(*bytes)};
    }
    // The bytes that are signed are exactly the bytes written to the index file.
    const std::string json = SignedIndexJson(index);
    const std::optional<std::string> signature = signBytes(key.get(), json);
    // Checked the way the store checks it before anything is written.
    if (!signature || !platform::verifyEcdsaP256Sha256(json, *signature, *point)) {
        err << "OpenSSL no pudo firmar el índice\n";
        return kUsage;
    }
    // The index is written first, and the signature only if that write succeeded.
    if (!ReplaceFileContent(indexPath, json) || !ReplaceFileContent(signaturePath, *signature)) {
        err << "No se pudo escribir el índice firmado en \"" << folder << "\"\n";
        return kUsage;
    }
    out << indexPath << ": número de serie " << index.Serial << ", caduca "
        << FormatUtcInstant(index.ExpiresAt) << "\n"
        << signaturePath << "\n";
    return kDone;
}

} // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Each command must come with its exact argument count, except sign, which parses its own
    // options.
    const std::string command = args.empty() ? std::string() : args[0];
    if (command == "keygen" && args.size() == 3) {
        return keygen(args[1], args[2], out, err);
    }
    if (command == "check" && args.size() == 2) {
        return check(args[1], out, err);
    }
    if (command == "hash" && args.size() == 3) {
        return hash(args[1], args[2], out, err);
    }
    if (command == "sign") {
        return sign(args, out, err);
    }
    // An unknown command or a wrong argument count ends here.
    err << kUsageText;
    return kUsage;
}

} // namespace quenvo::publish
