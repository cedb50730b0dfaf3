/*
 * Reads the registry's uninstall sub-keys into inventory rows or fuller uninstall entries. Both
 * scans go through forEachUninstallKey: it lists the sub-key names once, closes the parent key,
 * then opens each sub-key on the same RegistryReader and calls a reader that reads values from
 * whichever key is open. The reader's root and open key are therefore shared state, so scans on
 * one reader must not interleave. BuildInventory and ScanAllUninstallEntries walk the same four
 * root and view pairs in the same order. ScanUninstallKey lets a value of the wrong type escape,
 * while ScanUninstallEntries reads it as empty.
 */
#include "core/inventory/uninstall_scan.h"

#include <algorithm>

namespace quenvo {

namespace {

constexpr std::string_view kUninstallKey32 =
    "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr std::string_view kUninstallKey64 =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// A start at or past the end yields an empty piece, and substr clips the count, so short input
// never throws.
std::string piece(std::string_view text, std::size_t from, std::size_t count) {
    return from < text.size() ? std::string(text.substr(from, count)) : std::string();
}

// Only A to Z are folded; every other byte, including UTF-8 bytes, passes through unchanged.
char foldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string RewriteInstallDate(std::string_view stored) {
    if (stored.empty()) {
        return {};
    }
    // Characters are taken purely by position. For example, "123456" gives an empty day, "56" and
    // "1234", so the result is "/56/1234".
    return piece(stored, 6, 2) + "/" + piece(stored, 4, 2) + "/" + piece(stored, 0, 4);
}

namespace {

// Opens each sub-key of the uninstall key of `root` and `view` in turn and hands its name to
// `read`, which reads the open key.
template <typename ReadKey>
void forEachUninstallKey(platform::RegistryReader& registry, platform::RegistryRoot root,
                         UninstallView view, ReadKey read) {
    // View 0 pairs the WOW6432Node path with the default view; any other value pairs the plain
    // path with the 64-bit view.
    const std::string_view keyPath = view == 0 ? kUninstallKey32 : kUninstallKey64;
    const platform::RegistryView registryView =
        view == 0 ? platform::RegistryView::Default : platform::RegistryView::Wow64_64Key;
    // The root is set once here, and every later open in this walk relies on it.
    registry.setRoot(root);
    if (!registry.openKeyReadOnly(keyPath, registryView)) {
        return;
    }
    // The names are taken before the parent key is closed. Each sub-key is then opened by its full
    // path rather than relative to the parent.
    const std::vector<std::string> names = registry.subKeyNames();
    registry.closeKey();
    for (const std::string& name : names) {
        // The key path ends with a backslash already; the doubled one counts as one.
        if (!registry.openKeyReadOnly(std::string(keyPath) + "\\" + name, registryView)) {
            // A sub-key that cannot be opened is skipped without a trace.
            continue;
        }
        read(name);
        registry.closeKey();
    }
}

TInstalledProgram readRow(platform::RegistryReader& registry) {
    TInstalledProgram row;
    // Unlike readHint, a value of a non-text type raises here and ends the whole scan.
    row.Name = registry.readString("DisplayName");
    row.Publisher = registry.readString("Publisher");
    row.Version = registry.readString("DisplayVersion");
    // An empty stored date stays empty; any other value is reshaped to day/month/year.
    row.InstallDate = RewriteInstallDate(registry.readString("installdate"));
    row.Path = registry.readString("InstallLocation");
    return row;
}

std::string readHint(platform::RegistryReader& registry, std::string_view name) {
    try {
        // Only the data-type error is swallowed; any other exception from the reader still
        // propagates.
        return registry.readString(name);
    } catch (const platform::InvalidRegistryDataType&) {
        return {};
    }
}

} // namespace

void ScanUninstallKey(std::vector<TInstalledProgram>& list, platform::RegistryReader& registry,
                      platform::RegistryRoot root, UninstallView view) {
    forEachUninstallKey(registry, root, view, [&](const std::string& /*name*/) {
        TInstalledProgram row = readRow(registry);
        // The whole row is read before the name is tested, so an entry without a display name
        // still raises on a bad value.
        if (!row.Name.empty()) {
            list.push_back(std::move(row));
        }
    });
}

void ScanUninstallEntries(std::vector<UninstallEntry>& entries, platform::RegistryReader& registry,
                          platform::RegistryRoot root, UninstallView view) {
    forEachUninstallKey(registry, root, view, [&](const std::string& name) {
        UninstallEntry entry;
        entry.program.Name = readHint(registry, "DisplayName");
        // The name is tested first, so an entry without one reads nothing else.
        if (entry.program.Name.empty()) {
            return;
        }
        entry.program.Publisher = readHint(registry, "Publisher");
        entry.program.Version = readHint(registry, "DisplayVersion");
        entry.program.InstallDate = RewriteInstallDate(readHint(registry, "installdate"));
        entry.program.Path = readHint(registry, "InstallLocation");
        entry.root = root;
        entry.view = view;
        entry.keyName = name;
        // A missing value counts as 0, and only exactly 1 sets the flag.
        entry.windowsInstaller = registry.readDword("WindowsInstaller").value_or(0) == 1;
        entry.uninstallString = readHint(registry, "UninstallString");
        entry.quietUninstallString = readHint(registry, "QuietUninstallString");
        // The install location mirrors the row's Path and is not read a second time.
        entry.installLocation = entry.program.Path;
        entry.displayIcon = readHint(registry, "DisplayIcon");
        entries.push_back(std::move(entry));
    });
}

std::vector<UninstallEntry> ScanAllUninstallEntries(platform::RegistryReader& registry) {
    std::vector<UninstallEntry> entries;
    using platform::RegistryRoot;
    // Current user before machine, and view 0 before view 1, which matches BuildInventory.
    for (const RegistryRoot root : {RegistryRoot::CurrentUser, RegistryRoot::LocalMachine}) {
        for (const UninstallView view : {0, 1}) {
            ScanUninstallEntries(entries, registry, root, view);
        }
    }
    return entries;
}

bool NameLessIgnoringAsciiCase(const std::string& a, const std::string& b) {
    // Bytes are compared as unsigned after folding, so UTF-8 bytes sort after ASCII, and a prefix
    // sorts before a longer name. For example, "abc" sorts before "ABD" because 'c' is less than
    // 'd'.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(foldAscii(x)) < static_cast<unsigned char>(foldAscii(y));
    });
}

void BuildInventory(std::vector<TInstalledProgram>& rows, platform::RegistryReader& registry,
                    const NameOrder& order) {
    // Any earlier contents are dropped even when the scans below raise.
    rows.clear();
    using platform::RegistryRoot;
    ScanUninstallKey(rows, registry, RegistryRoot::CurrentUser, 0);
    ScanUninstallKey(rows, registry, RegistryRoot::CurrentUser, 1);
    ScanUninstallKey(rows, registry, RegistryRoot::LocalMachine, 0);
    ScanUninstallKey(rows, registry, RegistryRoot::LocalMachine, 1);
    // The sort is stable, so rows with equal names, such as one program found in two views, keep
    // their scan order.
    std::stable_sort(rows.begin(), rows.end(),
                     [&order](const TInstalledProgram& a, const TInstalledProgram& b) {
                         return order(a.Name, b.Name);
                     });
}

} // namespace quenvo
