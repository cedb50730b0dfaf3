// The end of a process that met a failure nothing caught: std::terminate (an exception that
// left a thread or main, a broken noexcept) and abort(). Without this, Windows ends an abort
// with exit code 3, which the console program means as "no catalogue", and may show a crash
// dialog to nobody on an unattended run.
#pragma once

namespace quenvo::platform {

// From now on such a failure writes `line` and a line end to standard error and ends the
// process at once with `exitCode`. `line` must live until the process ends (a literal).
// Call it once, early in main, on the main thread.
void exitOnUncaughtFailure(int exitCode, const char* line);

} // namespace quenvo::platform
