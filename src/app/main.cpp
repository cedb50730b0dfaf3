// Process start: the main window first (its creation fetches the catalogue), then the
// hidden installer window, then the event loop.
#include "Unit1.h"
#include "Unit2.h"
#include "common/application_identity.h"
#include "common/application_lifetime.h"
#include "common/run_log_host.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // Lives until the windows are gone: their closing ends it.
    quenvo::ApplicationLifetime lifetime;
    quenvo::SetApplicationIdentity();
    quenvo::OpenRunLog();

    quenvo::Form1 = new quenvo::TForm1();
    quenvo::Form2 = new quenvo::TForm2();
    quenvo::Form1->show();
    const int exitCode = QApplication::exec();
    delete quenvo::Form2;
    delete quenvo::Form1;
    return exitCode;
}
