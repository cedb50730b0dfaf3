// Fuzzes the way from downloaded catalogue bytes to the tree: the load with its walk, the
// hiding of the first category, a walk of every node and the reconciliation that reads
// the download sizes. Whatever the bytes, only the two conversion errors the load and
// the sizes may raise leave these calls, and the tree stays two levels deep.
#include "core/catalogue/catalogue_loader.h"
#include "core/common/conversions.h"
#include "core/inventory/installed_marks.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path file = [] {
        std::string pattern = (fs::temp_directory_path() / "quenvo-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        return fs::path(pattern) / "bdzal12.json";
    }();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    static const std::vector<quenvo::TInstalledProgram> inventory = [] {
        std::vector<quenvo::TInstalledProgram> rows(2);
        rows[0].Name = "Zipper 1.0";
        rows[0].Version = "1.0";
        rows[1].Name = "NOTES";
        rows[1].Version = "";
        return rows;
    }();

    quenvo::CatalogTree tree;
    quenvo::CatalogueWalkState state;
    try {
        quenvo::LoadCatalogue(tree, state, file.string());
        quenvo::HideFirstCategory(tree);
    } catch (const quenvo::NullValueError&) {
    } catch (const quenvo::InvalidIntegerError&) {
    }
    tree.forEachNode([](quenvo::CatalogNode& node) {
        if (node.level() > 1) {
            std::abort();
        }
    });
    try {
        quenvo::MarkInstalled(tree, inventory, ',');
    } catch (const quenvo::InvalidIntegerError&) {
    }
    quenvo::CountStoreUpdates(tree, "1.2");
    return 0;
}
