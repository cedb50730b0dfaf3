/*
 * Gives index-based access to the 27 text fields of a catalogue record and to their column
 * captions. kFields maps each column number to a member pointer, and kCaptions holds the caption
 * for the same number. Both tables must therefore stay in the header's column order. field and
 * columnCaption share one bounds check.
 */
#include "core/catalogue/catalog_entry.h"

namespace quenvo {

namespace {

using FieldPointer = std::string TCatalogEntry::*;

// Field 22 is Flag1 and field 23 is Flag2, matching the numbers beside the header's members;
// ImageIndex is not a text field and has no column.
constexpr std::array<FieldPointer, TCatalogEntry::kFieldCount> kFields = {
    &TCatalogEntry::Name,
    &TCatalogEntry::SearchName,
    &TCatalogEntry::ExeName,
    &TCatalogEntry::IsInstalled,
    &TCatalogEntry::Installed,
    &TCatalogEntry::InstalledPath,
    &TCatalogEntry::CurrentVersion,
    &TCatalogEntry::LatestVersion,
    &TCatalogEntry::Description,
    &TCatalogEntry::DownloadSizeBytes,
    &TCatalogEntry::DownloadSize,
    &TCatalogEntry::Company,
    &TCatalogEntry::CompanyUrl,
    &TCatalogEntry::DownloadUrl,
    &TCatalogEntry::DownloadSpeed,
    &TCatalogEntry::TimeTaken,
    &TCatalogEntry::TimeRemaining,
    &TCatalogEntry::CurrentDownloaded,
    &TCatalogEntry::TotalDownloaded,
    &TCatalogEntry::SavePath,
    &TCatalogEntry::Status,
    &TCatalogEntry::Id,
    &TCatalogEntry::Flag1,
    &TCatalogEntry::Flag2,
    &TCatalogEntry::Flag3,
    &TCatalogEntry::Flag4,
    &TCatalogEntry::Flag5,
};

constexpr std::array<const char*, TCatalogEntry::kFieldCount> kCaptions = {
    "Aplicaciones",
    "Nombre search",
    "Nombre exe",
    "Esta Instalado",
    "Instalado",
    "Instalado path",
    "Version Actual",
    "Ultima Version",
    "Descripcion",
    "Tamaño Descarga bytes",
    "Tamaño Descarga",
    "Company",
    "URL Company",
    "URL Descarga",
    "Velocidad Descarga",
    "Tiempo Tomado",
    "Tiempo Restante",
    "Tamaño Actual Bajado",
    "Tamaño Total Bajado",
    "Descarga guardar en",
    "Estado",
    "ID",
    "flag1",
    "flag2",
    "flag3",
    "flag4",
    "flag5",
};

bool validIndex(int index) {
    return index >= 0 && index < TCatalogEntry::kFieldCount;
}

} // namespace

const std::string* TCatalogEntry::field(int index) const {
    // An out-of-range index, such as -1 or 27, gives nullptr instead of reading past the table.
    return validIndex(index) ? &(this->*kFields[static_cast<std::size_t>(index)]) : nullptr;
}

std::string* TCatalogEntry::field(int index) {
    return validIndex(index) ? &(this->*kFields[static_cast<std::size_t>(index)]) : nullptr;
}

const char* TCatalogEntry::columnCaption(int index) {
    // Out of range gives an empty caption, never nullptr.
    return validIndex(index) ? kCaptions[static_cast<std::size_t>(index)] : "";
}

} // namespace quenvo
