// What a store needs around it in a GUI test: a fake prefix (with drive "c:"), its own
// temporary folder, and store objects whose catalogue is kept in the sandbox's "program"
// folder and whose state file is "data/state.json" there; and a run of the program of its
// own (an ApplicationLifetime), since one test process runs many stores.
#pragma once

#include "core/store/store.h"
#include "support/sandbox.h"
#include "uninstall/window_removal.h"

#include <memory>
#include <string>
#include <vector>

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

    // A new store over the sandbox, as the next start of the program makes it: its catalogue
    // address is QUENVO_CATALOG_URL as it is now. It lives as long as the surroundings.
    // `policy` stands for the administrator's.
    Store& newStore(const Policy& policy = {});
    // The last store made; one is made when there is none yet.
    Store& store();
    // The state file of the stores made from now on.
    void setStatePath(std::string path) { statePath_ = std::move(path); }

  private:
    const Sandbox& sandbox_;
    ScopedEnv prefix_;
    ScopedEnv temp_;
    std::unique_ptr<ApplicationLifetime> lifetime_;
    std::string statePath_;
    std::vector<std::unique_ptr<Store>> stores_;
};

// The store of a program run over `sandbox`, without a window: the catalogue kept in its
// "program" folder, the state in "data/state.json". The warnings about the state file are
// shown as the window shows them.
std::unique_ptr<Store> MakeSandboxStore(const Sandbox& sandbox);

// Makes the main window over `store` as the process start does, shows it and waits until its
// first activation has loaded the catalogue.
// `removal` is what its removals do to the machine.
void StartStore(Store& store, RemovalOptions removal = {});

} // namespace quenvo::test
