#include "core/common/failure_text.h"

#include "platform/error_number_text.h"

#include <exception>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <system_error>

namespace quenvo {

namespace {

// What the system's error code means, in Spanish: the library's own text is English.
std::string reasonOf(const std::error_code& code) {
    const std::error_condition condition = code.default_error_condition();
    if (condition.category() == std::generic_category()) {
        return platform::errorNumberText(condition.value());
    }
    return "error del sistema (código " + std::to_string(code.value()) + ")";
}

// A system error's text is the thrower's words, then ": " and the library's English text for
// its code; that part gives way to the Spanish one.
std::string systemFailureText(const std::system_error& error) {
    std::string text = error.what();
    const std::string english = error.code().message();
    if (text.size() > english.size() + 2 && text.ends_with(": " + english)) {
        text.resize(text.size() - english.size() - 2);
    } else {
        text = "Error del sistema";
    }
    return text + ": " + reasonOf(error.code());
}

} // namespace

std::string CurrentFailureText() {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return "No hay memoria suficiente";
    } catch (const std::filesystem::filesystem_error& error) {
        // The library's text is English from end to end.
        return "Error con el archivo «" + error.path1().string() + "»: " + reasonOf(error.code());
    } catch (const std::system_error& error) {
        return systemFailureText(error);
    } catch (const std::runtime_error& error) {
        return error.what();
    } catch (const std::exception& error) {
        return std::string("Error inesperado: ") + error.what();
    } catch (...) {
        return "Error inesperado";
    }
}

int RunCatchingAll(const std::function<int()>& body,
                   const std::function<void(const std::string& failure)>& sayFailure,
                   int failureCode) {
    try {
        return body();
    } catch (...) {
        std::string text;
        try {
            text = CurrentFailureText();
        } catch (...) {
            text = "Error inesperado";
        }
        sayFailure(text);
        return failureCode;
    }
}

} // namespace quenvo
