// Process start of the console program: its arguments in UTF-8, then the command.
#include "cli/command_line.h"
#include "platform/console.h"

int main(int argc, char* argv[]) {
    return quenvo::cli::RunCommandLine(quenvo::platform::programArguments(argc, argv));
}
