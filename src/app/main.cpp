// Process start: the program's one store, the main window over it first (its creation
// fetches the catalogue), then the hidden installer window, then the event loop.
#include "Unit1.h"
#include "Unit2.h"
#include "common/application_identity.h"
#include "common/application_lifetime.h"
#include "common/run_log_host.h"
#include "core/policy/policy_reader.h"
#include "core/store/store.h"
#include "reconciliation.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // Lives until the windows are gone: their closing ends it.
    quenvo::ApplicationLifetime lifetime;
    quenvo::SetApplicationIdentity();
    quenvo::OpenRunLog();

    // The administrator's policy, read once; the store carries it to the windows.
    const quenvo::Policy policy = quenvo::ReadMachinePolicy();
    quenvo::LogPolicy(policy);
    quenvo::Store store(quenvo::MachineStorePlace(policy), quenvo::WarnAboutStoreState, policy);
    quenvo::Form1 = new quenvo::TForm1(store);
    quenvo::Form2 = new quenvo::TForm2(store);
    quenvo::Form1->show();
    const int exitCode = QApplication::exec();
    delete quenvo::Form2;
    delete quenvo::Form1;
    return exitCode;
}
