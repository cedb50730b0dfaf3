#include "core/common/failure_text.h"

#include <exception>
#include <new>
#include <stdexcept>

namespace quenvo {

std::string CurrentFailureText() {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return "No hay memoria suficiente";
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
