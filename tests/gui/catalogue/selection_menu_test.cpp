// "Guardar seleccion…" and "Abrir seleccion…" in the main window's "Archivo" menu: the
// ticked applications written to a selection file, and a file's applications ticked again,
// through the real menu, file dialog and tree.
#include "core/catalogue/selection_file.h"
#include "core/catalogue/selection_summary.h"
#include "store_window_fixture.h"
#include "support/qt/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

namespace quenvo {
namespace {

// Entry names of the given nodes, in the order given.
std::vector<std::string> Names(const std::vector<CatalogNode*>& nodes) {
    std::vector<std::string> names;
    for (const CatalogNode* node : nodes) {
        names.push_back(node->Entry.Name);
    }
    return names;
}

class SelectionMenuTest : public test::StoreWindowTest {
  protected:
    // Every test here starts with the demo store loaded.
    void SetUp() override {
        StoreWindowTest::SetUp();
        startStore();
    }

    // Triggers the menu item and, once its file dialog is up, picks `path` in it as a
    // person would: the name typed into its file name box, then the dialog's own accept.
    void pickFile(QAction* item, const std::string& path) {
        // trigger() blocks inside the modal file dialog's own event loop, so the dialog is found
        // from a timer that fires in that loop every 20 ms. Ticks before the dialog exists, and
        // after it closes, do nothing.
        QTimer poll;
        bool picked = false;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                return;
            }
            // Needs a Qt-drawn dialog whose name box carries this object name. A failed ASSERT
            // here only leaves the lambda, and picked stays false.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            picked = true;
            EXPECT_EQ(dialog->objectName(), "SelectionDialog");
            name->setText(QString::fromStdString(path));
            // Invoked by name so that the dialog closes through its accept slot, which hands
            // control back to trigger().
            QMetaObject::invokeMethod(dialog, "accept");
        });
        poll.start(20);
        item->trigger();
        // Set only if a dialog was found before trigger() returned.
        EXPECT_TRUE(picked) << "no file dialog";
    }

    // MenuItem11 saves the selection and MenuItem12 opens one, as the tests below use them.
    QAction* saveItem() { return Form1->ui().MenuItem11; }
    QAction* openItem() { return Form1->ui().MenuItem12; }
};

TEST_F(SelectionMenuTest, TheArchivoMenuOffersBothCommands) {
    const QList<QAction*> items = Form1->ui().MenuItem1->actions();
    std::vector<QString> captions;
    for (const QAction* item : items) {
        captions.push_back(item->text());
    }
    EXPECT_NE(std::find(captions.begin(), captions.end(), QStringLiteral("Guardar seleccion…")),
              captions.end());
    EXPECT_NE(std::find(captions.begin(), captions.end(), QStringLiteral("Abrir seleccion…")),
              captions.end());
    // Cerrar stays the last item of the menu.
    EXPECT_EQ(captions.back(), QStringLiteral("Cerrar"));
}

TEST_F(SelectionMenuTest, SavingWritesTheTickedApplicationsInTreeOrder) {
    // Lector PDF is ticked before Charla, yet the file lists Charla first, in tree order.
    clickCheckBox(app(3, 1));
    clickCheckBox(app(1, 2));
    const std::string path = sandbox.path("elegidas.json");
    pickFile(saveItem(), path);
    const std::vector<SelectionEntry> entries = ReadSelectionFile(path);
    ASSERT_EQ(entries.size(), 2U);
    EXPECT_EQ(entries[0].name, "Charla");
    // File names come from the catalogue: the application name followed by _setup.exe.
    EXPECT_EQ(entries[0].file, "Charla_setup.exe");
    EXPECT_EQ(entries[1].name, "Lector PDF");
    EXPECT_EQ(entries[1].file, "Lector PDF_setup.exe");
}

TEST_F(SelectionMenuTest, OpeningTicksExactlyTheFilesApplicationsAndShowsThem) {
    // Something else is ticked, and one category of the file is collapsed.
    clickCheckBox(app(2, 0));
    view()->collapse(indexOf(category(5)));
    // Lets the collapse settle before the file is opened.
    QApplication::processEvents();
    // The file names Terminal Plus in lower case and gives Navegante no name, yet both are found.
    // So file names are matched without regard to case, and the name field is optional.
    const std::string path = sandbox.write(
        "elegidas.json", R"({"format": "quenvo-selection", "version": 1, "applications": [
            {"file": "terminal plus_setup.exe", "name": "Terminal Plus"},
            {"file": "Navegante_setup.exe"}]})");
    pickFile(openItem(), path);
    EXPECT_EQ(Names(ChosenApplications(Form1->catalogue())),
              (std::vector<std::string>{"Navegante", "Terminal Plus"}));
    // Opening expands a collapsed category that holds a chosen application, and it clears the
    // earlier tick on Reproductor Total.
    EXPECT_TRUE(view()->isExpanded(indexOf(category(5))));
    EXPECT_EQ(app(2, 0).checkState(), CheckState::Unchecked);
    EXPECT_EQ(category(1).checkState(), CheckState::Mixed);
    // Only the start of the summary is checked, since the size follows it.
    EXPECT_EQ(label3().rfind("2 Aplicaciones Seleccionadas", 0), 0U) << label3();
}

TEST_F(SelectionMenuTest, WhatCannotBeOpenedIsToldInAnErrorBox) {
    clickCheckBox(app(2, 0));
    test::DialogAnswerer answerer;
    pickFile(openItem(), sandbox.write("mala.json", R"({"format": "otra", "version": 1})"));
    // The file dialog is not among the recorded boxes, so one box means one error.
    ASSERT_EQ(answerer.seen().size(), 1U);
    EXPECT_TRUE(answerer.seen()[0].Text.contains("no es una selección de Quenvo"))
        << answerer.seen()[0].Text.toStdString();
    // Nothing changed.
    EXPECT_EQ(Names(ChosenApplications(Form1->catalogue())),
              (std::vector<std::string>{"Reproductor Total"}));

    // falta.exe is not offered, while limpiador_setup.exe matches Limpiador despite its case. The
    // error names the missing file, yet the known one still replaces the earlier tick.
    pickFile(openItem(), sandbox.write("otra.json", R"({"format": "quenvo-selection", "version": 1,
                 "applications": [{"file": "falta.exe"}, {"file": "limpiador_setup.exe"}]})"));
    ASSERT_EQ(answerer.seen().size(), 2U);
    EXPECT_TRUE(answerer.seen()[1].Text.contains(
        "La selección nombra archivos que el catálogo no ofrece: falta.exe"))
        << answerer.seen()[1].Text.toStdString();
    EXPECT_EQ(Names(ChosenApplications(Form1->catalogue())),
              (std::vector<std::string>{"Limpiador"}));
}

} // namespace
} // namespace quenvo
