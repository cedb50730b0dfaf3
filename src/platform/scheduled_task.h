// The Windows Task Scheduler's task that starts the store's unattended runs: what it holds,
// in plain values that the core fills in and a test can read, and its registration through
// the scheduler's COM interface. On other systems nothing is registered here (the core
// writes systemd units there): every call answers that there is no such scheduler.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quenvo::platform {

enum class TaskTriggerKind { Daily, Weekly };

struct ScheduledTask {
    // "\Quenvo" and "Actualizaciones": the task's folder and name in the scheduler.
    std::string folder;
    std::string name;
    std::string description;
    TaskTriggerKind trigger = TaskTriggerKind::Daily;
    // Weekly triggers: the scheduler's day mask (Sunday 1, Monday 2, … Saturday 64).
    int daysOfWeek = 0;
    // The first start, local time without a zone: "2026-01-01T03:00:00".
    std::string startBoundary;
    // An XML duration ("PT30M"); empty for none.
    std::string randomDelay;
    // The program and its arguments as the scheduler starts them (it expands %variables%).
    std::string command;
    std::string arguments;
    // The account ("S-1-5-18": SYSTEM) and whether it runs with the highest rights.
    std::string userId;
    bool highestRunLevel = false;
    // Starts a run that was missed (the machine was off) as soon as it can.
    bool startWhenAvailable = false;
    // An XML duration after which the scheduler ends the run ("PT8H").
    std::string executionTimeLimit;

    bool operator==(const ScheduledTask&) const = default;
};

// The task as the scheduler holds it, read back.
struct RegisteredTask {
    ScheduledTask task;
    // The scheduler's next start, in seconds since 1970 (UTC); nothing when it names none.
    std::optional<std::int64_t> nextRunTime;
    // The members the scheduler did not give back, for the record (a scheduler may keep less
    // than it accepted).
    std::string unread;
};

// True where the Task Scheduler registers the store's runs (Windows).
bool hasTaskScheduler();

struct TaskRegistration {
    // Empty when the task is registered; else why not, in Spanish.
    std::string error;
    // What a scheduler that does not implement it (Wine) left out of a registered task, in
    // Spanish ("el retraso al azar"). Windows implements every member.
    std::vector<std::string> notKept;
};

// Registers `task`, replacing one of the same name, in its folder (made when missing), to
// run as `task.userId` with the service account logon.
TaskRegistration registerScheduledTask(const ScheduledTask& task);

// The task registered under `folder` and `name`; nothing when there is none. `error` says
// in Spanish why the scheduler could not be asked (then nothing too).
std::optional<RegisteredTask> readScheduledTask(const std::string& folder, const std::string& name,
                                                std::string& error);

// Removes the task; true also when there was none. `error` says why not, in Spanish.
bool removeScheduledTask(const std::string& folder, const std::string& name, std::string& error);

} // namespace quenvo::platform
