// What a failure that nobody expected says to a person, and the last net of a thread body
// or a program's main: a thread that let an exception go would end the whole program.
// Plain functions; any thread may call them.
#pragma once

#include <functional>
#include <string>

namespace quenvo {

// The Spanish text of the exception being handled; call it only inside a catch block. The
// store's own failures (std::runtime_error) keep their message; a system error keeps its
// thrower's words with the code's meaning in Spanish; a lack of memory and any other
// exception get words of their own.
std::string CurrentFailureText();

// Runs `body` and returns its result. When it throws, `sayFailure` gets what happened
// (CurrentFailureText) and `failureCode` is returned instead; `sayFailure` must not throw.
int RunCatchingAll(const std::function<int()>& body,
                   const std::function<void(const std::string& failure)>& sayFailure,
                   int failureCode);

} // namespace quenvo
