// The record of every node of the catalogue tree: a category or an application.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace quenvo {

struct TCatalogEntry {
    static constexpr int kFieldCount = 27;

    std::string Name;              // 0 "Aplicaciones"
    std::string SearchName;        // 1 "Nombre search"
    std::string ExeName;           // 2 "Nombre exe"
    std::string IsInstalled;       // 3 "Esta Instalado"
    std::string Installed;         // 4 "Instalado"
    std::string InstalledPath;     // 5 "Instalado path"
    std::string CurrentVersion;    // 6 "Version Actual"
    std::string LatestVersion;     // 7 "Ultima Version"
    std::string Description;       // 8 "Descripcion"
    std::string DownloadSizeBytes; // 9 "Tamaño Descarga bytes"
    std::string DownloadSize;      // 10 "Tamaño Descarga"
    std::string Company;           // 11 "Company"
    std::string CompanyUrl;        // 12 "URL Company"
    std::string DownloadUrl;       // 13 "URL Descarga"
    std::string DownloadSpeed;     // 14 "Velocidad Descarga"
    std::string TimeTaken;         // 15 "Tiempo Tomado"
    std::string TimeRemaining;     // 16 "Tiempo Restante"
    std::string CurrentDownloaded; // 17 "Tamaño Actual Bajado"
    std::string TotalDownloaded;   // 18 "Tamaño Total Bajado"
    std::string SavePath;          // 19 "Descarga guardar en"
    std::string Status;            // 20 "Estado"
    std::string Id;                // 21 "ID"
    std::string Flag1;             // 22 "flag1": installation kind; "0" marks the store itself
    std::string Flag2;             // 23 "flag2": installer switches
    std::string Flag3;             // 24 "flag3"
    std::string Flag4;             // 25 "flag4"
    std::string Flag5;             // 26 "flag5"
    std::int32_t ImageIndex = 0;   // picture in the tree's image list

    // Field i (0 to 26), the text of column i; nullptr for any other index.
    const std::string* field(int index) const;
    std::string* field(int index);

    // The header caption of column i (0 to 26).
    static const char* columnCaption(int index);
};

} // namespace quenvo
