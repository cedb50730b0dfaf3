// A failed transfer is named in Spanish with libcurl's code, never in libcurl's English.
#include "core/net/transfer_error_text.h"

#include <gtest/gtest.h>
#include <utility>

namespace quenvo::net {
namespace {

// Each libcurl code is paired with the exact line expected; the number in parentheses is that
// code's numeric value, and CURLE_SSH, which has no wording of its own here, falls to the general
// "error de red".
TEST(TransferErrorTextTest, EachFailureIsNamedInSpanishWithItsCode) {
    const std::pair<CURLcode, const char*> cases[] = {
        {CURLE_COULDNT_RESOLVE_HOST, "no se encontró el servidor (código 6 de libcurl)"},
        {CURLE_COULDNT_CONNECT, "no se pudo conectar con el servidor (código 7 de libcurl)"},
        {CURLE_OPERATION_TIMEDOUT, "el servidor no respondió a tiempo (código 28 de libcurl)"},
        {CURLE_RECV_ERROR, "la conexión se cortó (código 56 de libcurl)"},
        {CURLE_PEER_FAILED_VERIFICATION,
         "no se pudo verificar el certificado del servidor (código 60 de libcurl)"},
        {CURLE_TOO_MANY_REDIRECTS, "demasiadas redirecciones (código 47 de libcurl)"},
        {CURLE_SSH, "error de red (código 79 de libcurl)"},
    };
    for (const auto& [result, text] : cases) {
        // libcurl's English description is printed only when a line differs, to show which code
        // failed.
        EXPECT_EQ(TransferErrorText(result), text) << curl_easy_strerror(result);
    }
}

} // namespace
} // namespace quenvo::net
