// Process start of the console program: its arguments in UTF-8, then the command. Whatever
// goes wrong unexpectedly ends the run with exit code 1 and a line on standard error, never
// with a crash or a code that means something else (Windows ends an abort with 3, which is
// "no catalogue" here).
#include "cli/command_line.h"
#include "cli/exit_codes.h"
#include "cli/output.h"
#include "core/common/failure_text.h"
#include "core/policy/policy_reader.h"
#include "core/store/store.h"
#include "platform/console.h"
#include "platform/failure_exit.h"

int main(int argc, char* argv[]) {
    // ASCII only: the handler writes bytes, without the console's conversion.
    quenvo::platform::exitOnUncaughtFailure(quenvo::cli::kExitFailed,
                                            "quenvo-cli: error inesperado; la orden se detuvo");
    // The administrator's policy, read once for the run; the store carries it to the commands.
    const quenvo::Policy policy = quenvo::ReadMachinePolicy();
    // The program's one store: its commands are its clients.
    quenvo::Store store(quenvo::MachineStorePlace(policy), quenvo::cli::Say, policy);
    return quenvo::RunCatchingAll(
        [&] {
            return quenvo::cli::RunCommandLine(store,
                                               quenvo::platform::programArguments(argc, argv));
        },
        [](const std::string& failure) {
            try {
                quenvo::cli::Say("quenvo-cli: la orden se detuvo por un error: " + failure + ".");
            } catch (...) {
                // Nowhere left to say it: the exit code still tells.
            }
        },
        quenvo::cli::kExitFailed);
}
