// Starts the main window against a catalogue served on 127.0.0.1, in a sandbox with its
// own program folder, prefix and temporary folder, and reaches into the tree.
#pragma once

#include "Unit1.h"
#include "platform/folders.h"
#include "support/catalogue_server.h"
#include "support/qt/store_surroundings.h"
#include "support/sandbox.h"
#include "ui_Unit1.h"

#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace quenvo::test {

// One demo application: its name, its version, its size in bytes as a decimal string, and its
// picture index.
struct DemoApp {
    std::string Name;
    std::string Version;
    std::string Bytes;
    int Image;
};

// A category name with its applications in tree order.
struct DemoCategory {
    std::string Name;
    std::vector<DemoApp> Apps;
};

// Builds the catalogue JSON that the fake server returns: an object keyed by category name, each
// holding objects keyed by application name with fields v1 to v13. For example {"Quenvo",
// {{"Quenvo", "1.2", "3145728", 2}}} gives
// {"Quenvo":{"Quenvo":{"v1":"Quenvo","v2":"Quenvo_setup.exe","v3":"","v4":"1.2",...,"v13":"2"}}}.
inline std::string CatalogueJson(const std::vector<DemoCategory>& categories) {
    std::string json = "{";
    for (const DemoCategory& category : categories) {
        json += "\"" + category.Name + "\":{";
        for (const DemoApp& app : category.Apps) {
            // v2 is the setup file name that the selection and policy tests match on, v6 is the
            // byte count and v13 is the picture index.
            const std::vector<std::string> values = {app.Name,
                                                     app.Name + "_setup.exe",
                                                     "",
                                                     app.Version,
                                                     "Descripción de " + app.Name,
                                                     app.Bytes,
                                                     "http://127.0.0.1/" + app.Name + ".exe",
                                                     "1",
                                                     "/S",
                                                     "",
                                                     "",
                                                     "",
                                                     std::to_string(app.Image)};
            json += "\"" + app.Name + "\":{";
            for (std::size_t i = 0; i < values.size(); ++i) {
                json += "\"v" + std::to_string(i + 1) + "\":\"" + values[i] + "\",";
            }
            // Swaps the trailing comma of the last field for the application's closing brace.
            json.back() = '}';
            json += ",";
        }
        // Drops the comma after the last application. A category with no applications ends in its
        // opening brace and keeps it.
        if (json.back() == ',') {
            json.pop_back();
        }
        json += "},";
    }
    // Swaps the comma after the last category for the closing brace of the whole object.
    json.back() = '}';
    return json;
}

// The first category is the store's own and stays hidden.
inline std::vector<DemoCategory> DemoCatalogue() {
    // Sizes are whole binary megabytes, so 52428800 bytes shows as 50 MB in the tests. Row 0 is
    // the store's own category, and rows 1 to 5 are the others in this order.
    return {
        {"Quenvo", {{"Quenvo", "1.2", "3145728", 2}}},
        {"Navegadores e Internet",
         {{"Navegante", "118.0.2", "52428800", 12},
          {"Correo Libre", "115.3", "26214400", 21},
          {"Charla", "4.9.1", "10485760", 14}}},
        {"Multimedia",
         {{"Reproductor Total", "3.0.18", "41943040", 11},
          {"Estudio de Sonido", "3.4.2", "31457280", 13},
          {"Foto Editor", "2.10.34", "268435456", 18},
          {"Grabadora de Pantalla", "29.1", "125829120", 17}}},
        {"Oficina",
         {{"Suite Oficina", "7.6.2", "346030080", 28},
          {"Lector PDF", "23.006", "20971520", 30},
          {"Notas Rápidas", "8.5.8", "4718592", 22}}},
        {"Utilidades",
         {{"Compresor 7", "23.01", "1572864", 1},
          {"Limpiador", "6.17", "73400320", 15},
          {"Copia Segura", "11.5", "15728640", 26},
          {"Portable Texto", "1.0", "524288", 7}}},
        {"Desarrollo",
         {{"Editor de Código", "1.84.2", "94371840", 17},
          {"Control de Versiones", "2.43.0", "58720256", 23},
          {"Terminal Plus", "1.18", "8388608", 31}}},
    };
}

// Base for window tests: the demo catalogue is served, and the main window is started and reached
// through the global Form1, which TearDown deletes.
class StoreWindowTest : public SandboxTest {
  protected:
    // Only sets what the server returns; derived tests may replace it before they start a store.
    void SetUp() override { server.body = CatalogueJson(DemoCatalogue()); }
    void TearDown() override { delete Form1; }

    void startStore() {
        StartStore(surroundings.newStore());
        // The catalogue arrives from the server after StartStore returns, so the test waits up to
        // three seconds for the first rows.
        QTRY_VERIFY_WITH_TIMEOUT(Form1->ui().VST->model()->rowCount() > 0, 3000);
    }

    CatalogTreeView* view() { return Form1->ui().VST; }
    std::string label3() { return Form1->ui().Label3->text().toStdString(); }
    // Row 0 is the hidden store category, so category(1) is Navegadores e Internet.
    CatalogNode& category(int row) {
        return *Form1->catalogue().topLevel()[static_cast<std::size_t>(row)];
    }
    CatalogNode& app(int categoryRow, int row) {
        return *category(categoryRow).children()[static_cast<std::size_t>(row)];
    }
    QModelIndex indexOf(const CatalogNode& node, int column = 0) {
        return Form1->catalogueModel().indexOf(node, column);
    }

    // Where the check box of a row is drawn.
    QPoint checkBoxCentre(const CatalogNode& node) {
        // Scrolled into view first so that visualRect lies inside the viewport.
        const QModelIndex index = indexOf(node);
        view()->scrollTo(index);
        // Rebuilds the style option for a check-box row so the style places the indicator where
        // the view draws it. The 16 x 16 decoration size has to match the real icons, or the click
        // misses the box.
        QStyleOptionViewItem option;
        option.initFrom(view());
        option.rect = view()->visualRect(index);
        option.features = QStyleOptionViewItem::HasCheckIndicator |
                          QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
        option.decorationSize = QSize(16, 16);
        option.widget = view();
        return view()
            ->style()
            ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view())
            .center();
    }
    void clickCheckBox(const CatalogNode& node) {
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, checkBoxCentre(node));
    }
    void pressSpaceOn(const CatalogNode& node) {
        // Space acts on the current row, so any column of it will do; column 4 is used here.
        view()->setCurrentIndex(indexOf(node, 4));
        QTest::keyClick(view(), Qt::Key_Space);
    }

    // newStore() hands out stores set up inside this sandbox.
    StoreSurroundings surroundings{sandbox};
    CatalogueServer server;
};

} // namespace quenvo::test
