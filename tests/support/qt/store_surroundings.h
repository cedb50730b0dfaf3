// What a store needs around it in a GUI test: a fake prefix (with drive "c:"), its own
// temporary folder, program folder and state file ("data/state.json") in the sandbox, and
// a run of the program of its own (an ApplicationLifetime), since one test process runs
// many stores.
#pragma once

#include "support/sandbox.h"

#include <memory>

namespace quenvo {
class ApplicationLifetime;
}

namespace quenvo::test {

class StoreSurroundings {
  public:
    explicit StoreSurroundings(const Sandbox& sandbox);
    ~StoreSurroundings();
    StoreSurroundings(const StoreSurroundings&) = delete;
    StoreSurroundings& operator=(const StoreSurroundings&) = delete;

  private:
    ScopedEnv prefix_;
    ScopedEnv temp_;
    std::unique_ptr<ApplicationLifetime> lifetime_;
};

// Makes the main window as the process start does, shows it and waits until its first
// activation has loaded the catalogue.
void StartStore();

} // namespace quenvo::test
