/*
 * Starts detached pthreads with a chosen stack size. The body moves to the heap and its pointer
 * passes to the thread's entry function, which takes ownership; an RAII wrapper scopes the
 * attributes and turns pthread errors into std::system_error.
 */
#include "platform/thread.h"

#include <memory>
#include <pthread.h>
#include <system_error>

namespace quenvo::platform {

namespace {

void* runBody(void* argument) {
    // The unique_ptr frees the body once it has run.
    const std::unique_ptr<std::function<void()>> body(
        static_cast<std::function<void()>*>(argument));
    (*body)();
    return nullptr;
}

class Attributes {
  public:
    Attributes() { check(pthread_attr_init(&attributes_)); }
    ~Attributes() { pthread_attr_destroy(&attributes_); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;

    pthread_attr_t* get() { return &attributes_; }
    static void check(int error) {
        if (error != 0) {
            throw std::system_error(error, std::generic_category(), "No se pudo iniciar un hilo");
        }
    }

  private:
    pthread_attr_t attributes_{};
};

} // namespace

void startThread(std::function<void()> body, std::size_t stackSize) {
    Attributes attributes;
    Attributes::check(pthread_attr_setstacksize(attributes.get(), stackSize));
    Attributes::check(pthread_attr_setdetachstate(attributes.get(), PTHREAD_CREATE_DETACHED));
    auto owned = std::make_unique<std::function<void()>>(std::move(body));
    pthread_t thread{};
    // If the creation fails, check throws while `owned` still holds the body, so the body is
    // freed; ownership is released only on success.
    Attributes::check(pthread_create(&thread, attributes.get(), runBody, owned.get()));
    // The new thread owns the body from here on.
    static_cast<void>(owned.release());
}

} // namespace quenvo::platform
