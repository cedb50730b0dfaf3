// The console program's commands, each given its parsed arguments and returning the
// program's exit code (cli/exit_codes.h). Each is a client of the program's one store. Human lines
// go to standard error as they run.
#pragma once

#include "core/install/install_executor.h"
#include "core/store/store.h"

#include <chrono>
#include <string>
#include <vector>

namespace quenvo::cli {

// "list [--json]": every offered application with its state; the JSON on standard output.
int ListCommand(Store& store, bool json);

struct InstallRequest {
    // A selection file; empty when `files` names the applications.
    std::string selectionFile;
    // The catalogue's file names of the applications.
    std::vector<std::string> files;
    // Where the run's report goes; empty for none.
    std::string reportFile;
    // Unknown file names are left out (reported as skipped) instead of refusing the run.
    bool ignoreUnavailable = false;
    // Portable programs' shortcuts go to the public desktop.
    bool allUsers = false;
    // An organisation's mirror of the installers, tried first: a folder, a share path or an
    // HTTP(S) address; empty: QUENVO_SOURCE, if set.
    std::string source;
    // How long each setup program may run before it is ended (zero: no limit).
    std::chrono::seconds installerLimit = install::kDefaultInstallerLimit;
    // Installs an application that is there at the catalogue's version already.
    bool force = false;
    // Decides as a run would, and downloads, starts, locks and changes nothing.
    bool dryRun = false;
};

// "install": downloads, verifies and installs the selection's applications without a
// question, then reconciles. What is there at the catalogue's version already is reported
// up to date and left alone, unless `force`. Whatever stops the run, a report asked for is
// written with the reason.
int InstallCommand(Store& store, const InstallRequest& request);

struct UpgradeRequest {
    std::string reportFile;
    std::string source;
    std::chrono::seconds installerLimit = install::kDefaultInstallerLimit;
    bool dryRun = false;
};

// "upgrade --all": installs every application the store would offer as an update; those
// that are current, skipped or held are reported as such.
int UpgradeCommand(Store& store, const UpgradeRequest& request);

// "download --to DIR": fills a mirror with the catalogue, its SHA-256 list (and its signed
// index, in a build with catalogue keys) and the selection's installers, each verified. Run
// again, it downloads only what is missing or no longer matches the list. `request.source`
// names the folder.
int DownloadCommand(Store& store, const InstallRequest& request);

struct UninstallRequest {
    // A selection file; empty when `files` or `program` names what is removed.
    std::string selectionFile;
    // The catalogue's file names of the applications.
    std::vector<std::string> files;
    // A display name of the registry's uninstall entries; empty when the catalogue names them.
    std::string program;
    std::string reportFile;
    // How long each uninstaller, with all it starts, may run before it is ended (zero: none).
    std::chrono::seconds installerLimit = install::kDefaultInstallerLimit;
    // Decides as a run would, and starts, locks and changes nothing.
    bool dryRun = false;
};

// "uninstall": removes the applications of a selection or of file names (the catalogue's
// portable programs by what the store placed, the rest by their uninstall entries), or the
// one program the registry lists under `program`; two entries of that name stop the run with
// a usage error that names both. Holds the run lock and reports as `install` does.
int UninstallCommand(Store& store, const UninstallRequest& request);

// "export FILE": a selection of the installed applications of the catalogue.
int ExportCommand(Store& store, const std::string& file);

} // namespace quenvo::cli
