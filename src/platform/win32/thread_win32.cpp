#include "platform/thread.h"

#include <windows.h>

#include <cerrno>
#include <climits>
#include <memory>
#include <process.h>
#include <system_error>

namespace quenvo::platform {

namespace {

unsigned __stdcall runBody(void* argument) {
    const std::unique_ptr<std::function<void()>> body(
        static_cast<std::function<void()>*>(argument));
    (*body)();
    return 0;
}

} // namespace

void startThread(std::function<void()> body, std::size_t stackSize) {
    if (stackSize > UINT_MAX) {
        throw std::system_error(EINVAL, std::generic_category(), "No se pudo iniciar un hilo");
    }
    auto owned = std::make_unique<std::function<void()>>(std::move(body));
    // _beginthreadex rather than CreateThread: the C runtime then sets up and frees its
    // per-thread state. The size is reserved, not committed up front.
    const std::uintptr_t handle =
        _beginthreadex(nullptr, static_cast<unsigned>(stackSize), runBody, owned.get(),
                       STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (handle == 0) {
        throw std::system_error(errno, std::generic_category(), "No se pudo iniciar un hilo");
    }
    // The new thread owns the body from here on; nobody joins it.
    static_cast<void>(owned.release());
    CloseHandle(reinterpret_cast<HANDLE>(handle));
}

} // namespace quenvo::platform
