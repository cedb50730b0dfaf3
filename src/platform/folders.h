// Folders of the machine: the program's own folder, the temporary folder, the
// store's working folders, its data and log folders, and folder creation and removal.
#pragma once

#include <string>

namespace quenvo::platform {

// The separator of paths on this system ('\\' on Windows, '/' elsewhere).
char pathSeparator();

// The folder of the running program file, ending with the separator.
std::string programFolder();
// Tests run many stores side by side: each may point the program folder at its own
// sandbox. An empty path restores the real folder.
void setProgramFolderForTesting(const std::string& path);

// The value of the environment variable named "temp" in any letter case. On POSIX
// systems, where that variable is rarely set, TMPDIR and then "/tmp" stand in.
std::string temporaryFolder();

// Makes the download folder "filesdw_007" under `temporaryFolder` and returns its path
// ending with the separator. A name that someone else planted there (a link, a folder of
// another user or one that others may write to) is not used: a new private folder is
// made instead. A folder that cannot be created is not reported; its path is returned.
std::string prepareDownloadFolder(const std::string& temporaryFolder);

// The portable-programs folder "c:\quenvo_portables\" on this machine, ending with the
// separator.
std::string portableProgramsFolder();

// The store's own data folder (its state file lives there), ending with the separator, made
// with its missing parents when needed. Windows: "%ProgramData%\Quenvo\", the known folder,
// else the ProgramData variable. POSIX systems keep one folder per managed Wine prefix:
// "$XDG_DATA_HOME/quenvo/<key>/", where <key> is the first 16 hex digits of the SHA-256 of
// the prefix's absolute path (lexically normalised, without a final slash, links not
// resolved); the folders it makes there are private (0700). A folder that cannot be made is
// not reported: writing into it fails later. Empty only when the system names no such
// folder at all.
std::string storeDataFolder();

// The folder of the run logs, ending with the separator, made with its missing parents
// when needed. Windows: "logs\" in `storeDataFolder`. POSIX systems: one folder for every
// prefix, "$XDG_STATE_HOME/quenvo/logs/", private like the data folder.
// On POSIX systems an XDG variable that is unset, empty or not an absolute path stands for
// its default under the home folder: "~/.local/share" for data, "~/.local/state" for state.
std::string runLogFolder();

// Creates one folder (its parent must exist). True when the folder exists afterwards.
bool createFolder(const std::string& path);

// True when `path` names an existing folder.
bool folderExists(const std::string& path);

// Removes a folder with everything in it, files first, never following links; stops at
// the first entry that cannot be removed. Failures are not reported.
void deleteFolderTree(const std::string& path);

} // namespace quenvo::platform
