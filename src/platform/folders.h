// Folders of the machine: the program's own folder, the temporary folder, the
// store's working folders, its data and log folders, and folder creation and removal.
#pragma once

#include <string>

namespace quenvo::platform {

// The separator of paths on this system ('\\' on Windows, '/' elsewhere).
char pathSeparator();

// The folder of the running program file, ending with the separator.
std::string programFolder();

// The value of the environment variable named "temp" in any letter case. On POSIX
// systems, where that variable is rarely set, TMPDIR and then "/tmp" stand in.
std::string temporaryFolder();

// A folder made or checked for a run: its path, ending with the separator, or the reason in
// Spanish, naming the folder, why it is not used (and then no path).
struct PreparedFolder {
    std::string path;
    std::string error;
    bool usable() const { return error.empty() && !path.empty(); }
};

// Makes the run's own download folder, "filesdw_007<sep><16 random hex digits><sep>" under
// `temporaryFolder`, which no other run shares: each run removes only its own. Windows: a
// run as SYSTEM uses "%ProgramData%\Quenvo\filesdw_007\..." instead of the system's
// temporary folder; "filesdw_007" and the run's folder are made with a protected list that
// lets only SYSTEM, Administrators and the running user in, and an existing "filesdw_007"
// is used only when nobody else may change it (elevated, the run takes it back; otherwise
// it is refused). POSIX systems: "filesdw_007" is private (0700); one that is a link,
// another user's or writable by others is not used, and a fresh private folder stands in.
// A folder that cannot be made or used answers with the reason.
PreparedFolder prepareDownloadFolder(const std::string& temporaryFolder);

// Removes a folder that prepareDownloadFolder made, with everything in it, never following
// links, and then "filesdw_007" above it when no other run's folder is left there.
void removeDownloadFolder(const std::string& runFolder);

// The portable-programs folder "c:\quenvo_portables\" on this machine, ending with the
// separator; nothing is made or checked.
std::string portableProgramsFolder();

// Makes or checks the portable-programs folder before a run places programs there. Windows:
// made with a protected list (SYSTEM, Administrators and the running user full control,
// Users read and run); an existing one is used only when nobody else may change it, else
// taken back by an elevated run or refused. POSIX systems: made when missing.
PreparedFolder preparePortableProgramsFolder();

// The store's own data folder (its state file lives there), ending with the separator, made
// with its missing parents when needed. Windows: "%ProgramData%\Quenvo\", the known folder,
// else the ProgramData variable, private to SYSTEM, Administrators and the running user
// and checked like the portable-programs folder. POSIX systems keep one folder per managed
// Wine prefix: "$XDG_DATA_HOME/quenvo/<key>/", where <key> is the first 16 hex digits of the
// SHA-256 of the prefix's absolute path (lexically normalised, without a final slash, links
// not resolved); the folders it makes there are private (0700). A folder that cannot be
// made is not reported: writing into it fails later.
PreparedFolder prepareStoreDataFolder();

// prepareStoreDataFolder's path; empty when the folder is refused or the system names no
// such folder at all.
std::string storeDataFolder();

// The folder of the run logs, ending with the separator, made with its missing parents
// when needed. Windows: "logs\" in `storeDataFolder`, checked like it; empty when refused.
// POSIX systems: one folder for every prefix, "$XDG_STATE_HOME/quenvo/logs/", private like
// the data folder.
// On POSIX systems an XDG variable that is unset, empty or not an absolute path stands for
// its default under the home folder: "~/.local/share" for data, "~/.local/state" for state.
std::string runLogFolder();

// The folder of the unattended runs' reports, ending with the separator, made with its
// missing parents when needed; empty when refused. Windows: "reports\" in `storeDataFolder`,
// checked like it. POSIX systems: "$XDG_STATE_HOME/quenvo/reports/", private (0700) like
// the log folder, and refused when it is a link, another user's or writable by others.
std::string reportFolder();

// Makes or checks the folder a run was asked to keep its reports in ("--report-dir"); empty
// `requested` stands for reportFolder. Reports tell what a privileged run did, and old ones
// are removed by name, so the folder must be one that nobody else may change. Windows:
// %variables% in `requested` are expanded first (the Task Scheduler passes them as
// written); the store's own reports folder is made and checked like the log folder, any
// other is made with the protected list when missing (its parent must exist) and used only
// when nobody else may change it. POSIX systems: made private with its missing parents; one
// that is a link, another user's or writable by group or others is refused.
PreparedFolder prepareReportFolder(const std::string& requested);

// The folder for the store's systemd units and whether it is the system's: as root
// "/etc/systemd/system/", else the user's "$XDG_CONFIG_HOME/systemd/user/" (default
// "~/.config"), ending with '/'; nothing is made. Windows: an empty path.
struct UnitFolder {
    std::string path;
    bool systemWide = false;
};
UnitFolder systemdUnitFolder();

// Creates one folder (its parent must exist). True when the folder exists afterwards. A
// link or junction found in its place is removed, its target untouched, and a real folder
// made: what is then written into the folder cannot land elsewhere. False when such a link
// cannot be removed as a link.
bool createFolder(const std::string& path);

// True when `path` names an existing folder.
bool folderExists(const std::string& path);

// Removes a folder with everything in it, files first, never following links; stops at
// the first entry that cannot be removed. Failures are not reported.
void deleteFolderTree(const std::string& path);

} // namespace quenvo::platform
