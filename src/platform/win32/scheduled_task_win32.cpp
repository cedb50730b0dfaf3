/*
 * Registers, reads back and removes tasks in the Windows Task Scheduler through its COM
 * interfaces. Each public function holds COM with ComUse for its own duration, connects to the
 * local scheduler and works in one task folder. Registration creates the folder when it cannot be
 * opened, fills a new definition with fill and saves it under the task's name, replacing any task
 * of that name. Reading turns a stored definition back into a ScheduledTask with readBack, and
 * removal deletes the task and then tries to delete its folder. Failures become messages through
 * failureText, but a missing task or folder counts as absence.
 */
#include "platform/scheduled_task.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/weekly_trigger.h"
#include "platform/win32/wide_text.h"

#include <windows.h>

#include <array>
#include <cstdio>
#include <oleauto.h>
#include <taskschd.h>
#include <vector>

namespace quenvo::platform {

namespace {

using win32::ComPtr;
using win32::narrow;
using win32::widen;

// A BSTR made from UTF-8 and freed with its scope.
class Bstr {
  public:
    // A Bstr built inline as a call's argument is a temporary, so it lives until the end of that
    // full expression and covers the call that reads it.
    explicit Bstr(const std::string& text) : text_(SysAllocString(widen(text).c_str())) {}
    ~Bstr() { SysFreeString(text_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    // The implicit conversion lets a Bstr be passed wherever the scheduler's methods take a BSTR.
    operator BSTR() const { return text_; } // NOLINT(google-explicit-constructor)

  private:
    BSTR text_;
};

// A BSTR the scheduler hands out, as UTF-8; `read` tells whether the call gave one.
template <typename Getter> std::string takeText(Getter getter, bool& read) {
    // text starts null and may stay null even on success; it then reads as an empty string, and
    // SysFreeString accepts null.
    BSTR text = nullptr;
    read = SUCCEEDED(getter(&text));
    std::string value = text != nullptr ? narrow(text) : std::string();
    SysFreeString(text);
    return value;
}

// A text VARIANT made from UTF-8 and cleared with its scope; an empty text stays VT_EMPTY.
class TextVariant {
  public:
    // VariantInit leaves the value VT_EMPTY, which the scheduler's calls take as no value given.
    explicit TextVariant(const std::string& text = {}) {
        VariantInit(&value_);
        if (!text.empty()) {
            value_.vt = VT_BSTR;
            value_.bstrVal = SysAllocString(widen(text).c_str());
        }
    }
    // VariantClear frees the BSTR when one was made.
    ~TextVariant() { VariantClear(&value_); }
    TextVariant(const TextVariant&) = delete;
    TextVariant& operator=(const TextVariant&) = delete;
    const VARIANT& get() const { return value_; }

  private:
    VARIANT value_{};
};

// COM for this call: a thread that has it already (in any apartment) keeps its own.
class ComUse {
  public:
    // result_ keeps what CoInitializeEx gave. Only a success, S_FALSE included, is matched by
    // CoUninitialize, so a thread already in another apartment is not uninitialised.
    // CoInitializeSecurity comes after it because COM must be initialised on the thread first, and
    // its result is ignored.
    ComUse() : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {
        // Impersonation lets the scheduler act for the caller (registering for SYSTEM needs
        // it); a process that set its security already keeps what it set.
        CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY,
                             RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, 0, nullptr);
    }
    ~ComUse() {
        if (SUCCEEDED(result_)) {
            CoUninitialize();
        }
    }
    ComUse(const ComUse&) = delete;
    ComUse& operator=(const ComUse&) = delete;

  private:
    HRESULT result_;
};

// The code is printed as eight hex digits, so E_ACCESSDENIED reads (0x80070005) and gets the
// administrator hint. The 16-character buffer fits 0x, eight digits and the terminator.
std::string failureText(const std::string& step, HRESULT result) {
    std::array<char, 16> code{};
    std::snprintf(code.data(), code.size(), "0x%08lX", static_cast<unsigned long>(result));
    std::string text =
        std::string("el Programador de tareas no pudo ") + step + " (" + code.data() + ")";
    if (result == E_ACCESSDENIED) {
        text += ": hace falta ejecutarlo como administrador";
    }
    return text;
}

// Both codes mean the task or folder is not there. Reading and removal treat that as absence, not
// as a failure.
bool isNotFound(HRESULT result) {
    return result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ||
           result == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
}

// The connected scheduler, or why not.
HRESULT connect(ComPtr<ITaskService>& service) {
    // On failure the service stays unconnected and the code is returned for the message.
    HRESULT result = CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_ITaskService, service.putVoid());
    if (FAILED(result)) {
        return result;
    }
    // Four empty variants connect to the local computer as the current user.
    const TextVariant none;
    return service->Connect(none.get(), none.get(), none.get(), none.get());
}

// Used only in messages: folder F and name T give F\T.
std::string taskPath(const std::string& folder, const std::string& name) {
    return folder + "\\" + name;
}

// Fills the definition from `task`; the first failing step's name, or nothing.
// What the scheduler does not implement of the optional members goes into `notKept`.
const char* fill(ITaskDefinition* definition, const ScheduledTask& task, HRESULT& result,
                 std::vector<std::string>& notKept) {
    // Each step stores its HRESULT in result, so on failure the caller gets both the step's label
    // and its code. E_NOTIMPL from the run level or the random delay is recorded in notKept rather
    // than failing.
    ComPtr<IRegistrationInfo> info;
    if (FAILED(result = definition->get_RegistrationInfo(info.put())) ||
        FAILED(result = info->put_Description(Bstr(task.description))) ||
        FAILED(result = info->put_Author(Bstr("Quenvo")))) {
        return "describir la tarea";
    }
    // The logon type goes with the registration, which decides it.
    ComPtr<IPrincipal> principal;
    if (FAILED(result = definition->get_Principal(principal.put())) ||
        FAILED(result = principal->put_UserId(Bstr(task.userId)))) {
        return "fijar la cuenta de la tarea";
    }
    // SYSTEM's token is never filtered, so the run level changes nothing for it: a scheduler
    // that does not implement it (Wine) still runs the task with every right.
    result =
        principal->put_RunLevel(task.highestRunLevel ? TASK_RUNLEVEL_HIGHEST : TASK_RUNLEVEL_LUA);
    if (result == E_NOTIMPL) {
        notKept.emplace_back("el nivel de ejecución más alto");
    } else if (FAILED(result)) {
        return "fijar el nivel de ejecución de la tarea";
    }
    ComPtr<ITaskSettings> settings;
    if (FAILED(result = definition->get_Settings(settings.put())) ||
        FAILED(result = settings->put_StartWhenAvailable(
                   task.startWhenAvailable ? VARIANT_TRUE : VARIANT_FALSE)) ||
        FAILED(result = settings->put_ExecutionTimeLimit(Bstr(task.executionTimeLimit)))) {
        return "fijar los ajustes de la tarea";
    }
    ComPtr<ITriggerCollection> triggers;
    ComPtr<ITrigger> trigger;
    if (FAILED(result = definition->get_Triggers(triggers.put()))) {
        return "crear el disparador";
    }
    // Any kind other than Daily makes a weekly trigger.
    result = triggers->Create(task.trigger == TaskTriggerKind::Daily ? TASK_TRIGGER_DAILY
                                                                     : TASK_TRIGGER_WEEKLY,
                              trigger.put());
    if (result == E_NOTIMPL) {
        // E_NOTIMPL here fails the whole fill, since the task cannot run without its trigger.
        return task.trigger == TaskTriggerKind::Daily ? "crear un disparador diario: no lo admite"
                                                      : "crear un disparador semanal: no lo admite";
    }
    if (FAILED(result) || FAILED(result = trigger->put_StartBoundary(Bstr(task.startBoundary)))) {
        return "crear el disparador";
    }
    // delay stays S_OK when randomDelay is empty, because no put is made then.
    HRESULT delay = S_OK;
    if (task.trigger == TaskTriggerKind::Daily) {
        ComPtr<IDailyTrigger> daily;
        if (FAILED(result = trigger->QueryInterface(IID_IDailyTrigger, daily.putVoid())) ||
            FAILED(result = daily->put_DaysInterval(1))) {
            return "fijar el disparador diario";
        }
        delay = task.randomDelay.empty() ? S_OK : daily->put_RandomDelay(Bstr(task.randomDelay));
    } else {
        ComPtr<win32::WeeklyTrigger> weekly;
        if (FAILED(result = trigger->QueryInterface(win32::kWeeklyTriggerIid, weekly.putVoid())) ||
            FAILED(result = weekly->put_WeeksInterval(1)) ||
            FAILED(result = weekly->put_DaysOfWeek(static_cast<short>(task.daysOfWeek)))) {
            return "fijar el disparador semanal";
        }
        delay = task.randomDelay.empty() ? S_OK : weekly->put_RandomDelay(Bstr(task.randomDelay));
    }
    if (delay == E_NOTIMPL) {
        notKept.emplace_back("el retraso al azar");
    } else if (FAILED(delay)) {
        // The delay's own code goes out with the message instead of the last successful one.
        result = delay;
        return "fijar el retraso al azar";
    }
    ComPtr<IActionCollection> actions;
    ComPtr<IAction> action;
    ComPtr<IExecAction> exec;
    // A single exec action runs task.command with task.arguments.
    if (FAILED(result = definition->get_Actions(actions.put())) ||
        FAILED(result = actions->Create(TASK_ACTION_EXEC, action.put())) ||
        FAILED(result = action->QueryInterface(IID_IExecAction, exec.putVoid())) ||
        FAILED(result = exec->put_Path(Bstr(task.command))) ||
        FAILED(result = exec->put_Arguments(Bstr(task.arguments)))) {
        return "fijar el programa de la tarea";
    }
    // Null tells the caller that every step succeeded.
    return nullptr;
}

// Seconds since 1970 of a local time as the scheduler gives it; nothing for none.
std::optional<std::int64_t> epochSeconds(DATE when) {
    // when == 0 means no run time and gives nothing. The local time is turned into UTC through the
    // active time zone before being counted.
    SYSTEMTIME local{};
    SYSTEMTIME utc{};
    FILETIME file{};
    if (when == 0 || VariantTimeToSystemTime(when, &local) == 0 ||
        TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) == 0 ||
        SystemTimeToFileTime(&utc, &file) == 0) {
        return std::nullopt;
    }
    // For example, 116444736000000000 ticks give 11644473600 seconds, which minus the 1601-to-1970
    // gap is 0. The division drops fractions of a second.
    const auto ticks = (static_cast<std::int64_t>(file.dwHighDateTime) << 32) |
                       static_cast<std::int64_t>(file.dwLowDateTime);
    // FILETIME counts 100 ns from 1601.
    return ticks / 10000000 - 11644473600LL;
}

// Reads the definition back into `read`, noting in `unread` what the scheduler did not give.
void readBack(ITaskDefinition* definition, RegisteredTask& read) {
    ScheduledTask& task = read.task;
    std::string& unread = read.unread;
    // Failed members are appended comma-separated, as in "userId, runLevel". ok is reused by every
    // read below.
    const auto note = [&unread](bool ok, const char* member) {
        if (!ok) {
            unread += (unread.empty() ? "" : ", ") + std::string(member);
        }
    };
    bool ok = false;
    ComPtr<IRegistrationInfo> info;
    if (SUCCEEDED(definition->get_RegistrationInfo(info.put()))) {
        task.description = takeText([&](BSTR* out) { return info->get_Description(out); }, ok);
        note(ok, "description");
    }
    ComPtr<IPrincipal> principal;
    if (SUCCEEDED(definition->get_Principal(principal.put()))) {
        task.userId = takeText([&](BSTR* out) { return principal->get_UserId(out); }, ok);
        note(ok, "userId");
        TASK_RUNLEVEL_TYPE level = TASK_RUNLEVEL_LUA;
        ok = SUCCEEDED(principal->get_RunLevel(&level));
        // A run level that cannot be read counts as not the highest.
        task.highestRunLevel = ok && level == TASK_RUNLEVEL_HIGHEST;
        note(ok, "runLevel");
    } else {
        note(false, "principal");
    }
    ComPtr<ITaskSettings> settings;
    if (SUCCEEDED(definition->get_Settings(settings.put()))) {
        VARIANT_BOOL startWhenAvailable = VARIANT_FALSE;
        ok = SUCCEEDED(settings->get_StartWhenAvailable(&startWhenAvailable));
        task.startWhenAvailable = ok && startWhenAvailable != VARIANT_FALSE;
        note(ok, "startWhenAvailable");
        task.executionTimeLimit =
            takeText([&](BSTR* out) { return settings->get_ExecutionTimeLimit(out); }, ok);
        note(ok, "executionTimeLimit");
    } else {
        note(false, "settings");
    }
    ComPtr<ITriggerCollection> triggers;
    ComPtr<ITrigger> trigger;
    LONG count = 0;
    // Only a definition with exactly one trigger is read; the collections count from 1.
    if (SUCCEEDED(definition->get_Triggers(triggers.put())) &&
        SUCCEEDED(triggers->get_Count(&count)) && count == 1 &&
        SUCCEEDED(triggers->get_Item(1, trigger.put()))) {
        task.startBoundary =
            takeText([&](BSTR* out) { return trigger->get_StartBoundary(out); }, ok);
        note(ok, "startBoundary");
        // If get_Type fails, type stays TASK_TRIGGER_EVENT, matches neither branch and is noted as
        // "trigger".
        TASK_TRIGGER_TYPE2 type = TASK_TRIGGER_EVENT;
        if (SUCCEEDED(trigger->get_Type(&type)) && type == TASK_TRIGGER_DAILY) {
            task.trigger = TaskTriggerKind::Daily;
            ComPtr<IDailyTrigger> daily;
            if (SUCCEEDED(trigger->QueryInterface(IID_IDailyTrigger, daily.putVoid()))) {
                task.randomDelay =
                    takeText([&](BSTR* out) { return daily->get_RandomDelay(out); }, ok);
                note(ok, "randomDelay");
            }
        } else if (type == TASK_TRIGGER_WEEKLY) {
            task.trigger = TaskTriggerKind::Weekly;
            ComPtr<win32::WeeklyTrigger> weekly;
            if (SUCCEEDED(trigger->QueryInterface(win32::kWeeklyTriggerIid, weekly.putVoid()))) {
                short days = 0;
                ok = SUCCEEDED(weekly->get_DaysOfWeek(&days));
                // days stays 0 when the read fails.
                task.daysOfWeek = days;
                note(ok, "daysOfWeek");
                task.randomDelay =
                    takeText([&](BSTR* out) { return weekly->get_RandomDelay(out); }, ok);
                note(ok, "randomDelay");
            }
        } else {
            note(false, "trigger");
        }
    } else {
        note(false, "triggers");
    }
    ComPtr<IActionCollection> actions;
    ComPtr<IAction> action;
    ComPtr<IExecAction> exec;
    // Only the first action is read back.
    if (SUCCEEDED(definition->get_Actions(actions.put())) &&
        SUCCEEDED(actions->get_Item(1, action.put())) &&
        SUCCEEDED(action->QueryInterface(IID_IExecAction, exec.putVoid()))) {
        task.command = takeText([&](BSTR* out) { return exec->get_Path(out); }, ok);
        note(ok, "command");
        task.arguments = takeText([&](BSTR* out) { return exec->get_Arguments(out); }, ok);
        note(ok, "arguments");
    } else {
        note(false, "actions");
    }
}

} // namespace

// The scheduler is always taken to be present here.
bool hasTaskScheduler() {
    return true;
}

TaskRegistration registerScheduledTask(const ScheduledTask& task) {
    TaskRegistration registration;
    // A failure clears notKept, so a failed registration reports only its error.
    const auto fail = [&registration](const std::string& step, HRESULT result) {
        registration.error = failureText(step, result);
        registration.notKept.clear();
        return registration;
    };
    const ComUse com;
    ComPtr<ITaskService> service;
    HRESULT result = connect(service);
    if (FAILED(result)) {
        return fail("abrirse", result);
    }
    ComPtr<ITaskFolder> folder;
    // Any failure to open the folder leads to creating it under the root. The code reported is the
    // creation's, not the failed open's.
    if (FAILED(service->GetFolder(Bstr(task.folder), folder.put()))) {
        ComPtr<ITaskFolder> root;
        const TextVariant inherited;
        if (FAILED(result = service->GetFolder(Bstr("\\"), root.put())) ||
            FAILED(result = root->CreateFolder(Bstr(task.folder), inherited.get(), folder.put()))) {
            return fail("crear la carpeta «" + task.folder + "»", result);
        }
    }
    ComPtr<ITaskDefinition> definition;
    if (FAILED(result = service->NewTask(0, definition.put()))) {
        return fail("crear una tarea", result);
    }
    // step names the first failing step; result already holds its code.
    if (const char* step = fill(definition.get(), task, result, registration.notKept)) {
        return fail(step, result);
    }
    ComPtr<IRegisteredTask> registered;
    // An empty userId stays VT_EMPTY. The task is registered with no password as a service
    // account, replacing an existing task of the same name.
    const TextVariant user(task.userId);
    const TextVariant noPassword;
    const TextVariant inherited;
    if (FAILED(result = folder->RegisterTaskDefinition(Bstr(task.name), definition.get(),
                                                       TASK_CREATE_OR_UPDATE, user.get(),
                                                       noPassword.get(), TASK_LOGON_SERVICE_ACCOUNT,
                                                       inherited.get(), registered.put()))) {
        return fail("registrar la tarea «" + taskPath(task.folder, task.name) + "»", result);
    }
    // On success the error is empty, and notKept may list members the scheduler did not implement.
    return registration;
}

// A missing folder or task gives nothing and leaves error as it was, so the caller can tell
// absence from failure. Folder and name are copied from the arguments, not read from the
// scheduler.
std::optional<RegisteredTask> readScheduledTask(const std::string& folderPath,
                                                const std::string& name, std::string& error) {
    const ComUse com;
    ComPtr<ITaskService> service;
    HRESULT result = connect(service);
    if (FAILED(result)) {
        error = failureText("abrirse", result);
        return std::nullopt;
    }
    ComPtr<ITaskFolder> folder;
    ComPtr<IRegisteredTask> registered;
    if (FAILED(result = service->GetFolder(Bstr(folderPath), folder.put())) ||
        FAILED(result = folder->GetTask(Bstr(name), registered.put()))) {
        if (!isNotFound(result)) {
            error = failureText("leer la tarea «" + taskPath(folderPath, name) + "»", result);
        }
        return std::nullopt;
    }
    ComPtr<ITaskDefinition> definition;
    if (FAILED(result = registered->get_Definition(definition.put()))) {
        error = failureText("leer la tarea «" + taskPath(folderPath, name) + "»", result);
        return std::nullopt;
    }
    RegisteredTask read;
    read.task.folder = folderPath;
    read.task.name = name;
    readBack(definition.get(), read);
    DATE next = 0;
    // A run time of 0 gives no nextRunTime without a note; only a failed call is noted.
    if (SUCCEEDED(registered->get_NextRunTime(&next))) {
        read.nextRunTime = epochSeconds(next);
    } else {
        read.unread += std::string(read.unread.empty() ? "" : ", ") + "nextRunTime";
    }
    return read;
}

bool removeScheduledTask(const std::string& folderPath, const std::string& name,
                         std::string& error) {
    const ComUse com;
    ComPtr<ITaskService> service;
    HRESULT result = connect(service);
    if (FAILED(result)) {
        error = failureText("abrirse", result);
        return false;
    }
    ComPtr<ITaskFolder> folder;
    if (FAILED(result = service->GetFolder(Bstr(folderPath), folder.put()))) {
        // A missing folder means the task is already gone, so this counts as success.
        if (isNotFound(result)) {
            return true;
        }
        error = failureText("abrir la carpeta «" + folderPath + "»", result);
        return false;
    }
    // A task that is already gone does not fail removal.
    if (FAILED(result = folder->DeleteTask(Bstr(name), 0)) && !isNotFound(result)) {
        error = failureText("quitar la tarea «" + taskPath(folderPath, name) + "»", result);
        return false;
    }
    // The store's folder goes with its one task; a folder holding others' tasks stays.
    ComPtr<ITaskFolder> root;
    if (SUCCEEDED(service->GetFolder(Bstr("\\"), root.put()))) {
        // Its result is ignored, so a folder that stays does not make removal fail.
        root->DeleteFolder(Bstr(folderPath), 0);
    }
    return true;
}

} // namespace quenvo::platform
