// The record of one run of the store: a text file of stamped lines in the log folder
// (platform::runLogFolder), one file per run, the last kKeptRuns runs kept.
//
// Reaching it: the host (main, or the unattended program) opens one RunLog at start and
// makes it the current one with SetCurrentRunLog; every other part writes through LogLine,
// so no signature of the windows, workers or runner has to carry it. Without a current log
// LogLine does nothing, which is what tests and tools that keep no log get.
//
// Threads: any thread may call LogLine, CurrentRunLog, SetCurrentRunLog and RunLog::write
// (the GUI thread, download workers, the SHA-256 list fetch and the installation runner all
// do). Lines never interleave, and each is flushed before the call returns, so a crash keeps
// every line written before it. CurrentRunLog hands out a reference: a log that is replaced
// meanwhile stays open until its last writer is done with it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace quenvo {

class RunLog {
  public:
    // Where the stamps of the lines and the time in the file name come from.
    using Clock = std::function<std::time_t()>;

    static constexpr std::size_t kKeptRuns = 20;

    // Opens a new log file in `folder` (which must exist), named
    // "quenvo-YYYY-MM-DD_HH-MM-SS-N.log" after the local time, N being the first number from
    // 1 whose name is free: names sort by time and never collide, also between processes.
    // Then removes the oldest files named so (regular files only) until kKeptRuns remain,
    // the new one included; nothing else in the folder is touched. A log that cannot be
    // created leaves the object without a file (path() empty): the run goes on without a
    // log, and nothing is thrown.
    explicit RunLog(const std::string& folder, Clock clock = {});
    ~RunLog();
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

    // The file, or empty when the run has no log.
    const std::string& path() const { return path_; }
    bool isOpen() const { return file_ != nullptr; }

    // Writes "YYYY-MM-DD HH:MM:SS " (local time), `text` and a line end, and flushes it.
    // Line breaks inside `text` become spaces, so that every record stays one line, and
    // addresses lose their user name and password (net::WithoutUserInfoInText). Does
    // nothing without a file; write errors are ignored.
    void write(std::string_view text);

  private:
    std::string stamp(const char* format) const;
    void removeOldRuns(const std::string& folder) const;

    Clock clock_;
    std::string path_;
    std::mutex mutex_;
    std::FILE* file_ = nullptr;
};

// The log of this run for every part of the program; nullptr clears it.
void SetCurrentRunLog(std::shared_ptr<RunLog> log);
std::shared_ptr<RunLog> CurrentRunLog();
// Writes `text` to the current log, if there is one.
void LogLine(std::string_view text);

// True for a name that RunLog gives its files.
bool IsRunLogName(std::string_view fileName);

} // namespace quenvo
