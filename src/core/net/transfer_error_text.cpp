/*
 * Turns a libcurl result code into a Spanish sentence for a person. meaning picks the phrase, and
 * TransferErrorText appends the code's number so the exact cause can still be looked up. Neither
 * function keeps state.
 */
#include "core/net/transfer_error_text.h"

namespace quenvo::net {

namespace {

// Several transport codes share one phrase because to a person each means the connection ended
// early. Any code not listed here gets the general "error de red".
const char* meaning(CURLcode result) {
    switch (result) {
    case CURLE_UNSUPPORTED_PROTOCOL:
        return "la dirección usa un protocolo no admitido";
    case CURLE_URL_MALFORMAT:
        return "la dirección no es válida";
    case CURLE_COULDNT_RESOLVE_PROXY:
        return "no se encontró el proxy";
    case CURLE_COULDNT_RESOLVE_HOST:
        return "no se encontró el servidor";
    case CURLE_COULDNT_CONNECT:
        return "no se pudo conectar con el servidor";
    case CURLE_OPERATION_TIMEDOUT:
        return "el servidor no respondió a tiempo";
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return "la conexión se cortó";
    case CURLE_SSL_CONNECT_ERROR:
        return "no se pudo establecer la conexión segura";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
        return "no se pudo verificar el certificado del servidor";
    case CURLE_TOO_MANY_REDIRECTS:
        return "demasiadas redirecciones";
    case CURLE_WRITE_ERROR:
        return "no se pudo guardar lo recibido";
    case CURLE_ABORTED_BY_CALLBACK:
        return "la transferencia se detuvo";
    case CURLE_OUT_OF_MEMORY:
        return "no hay memoria suficiente";
    case CURLE_FILESIZE_EXCEEDED:
        return "el archivo es demasiado grande";
    case CURLE_BAD_CONTENT_ENCODING:
        return "el servidor envió los datos en una codificación no válida";
    case CURLE_HTTP_RETURNED_ERROR:
        return "el servidor respondió con un error";
    default:
        return "error de red";
    }
}

} // namespace

// No case handles CURLE_OK, so a success code passed here gets the general text with "(código 0 de
// libcurl)". Callers pass only failures.
std::string TransferErrorText(CURLcode result) {
    return std::string(meaning(result)) + " (código " + std::to_string(static_cast<int>(result)) +
           " de libcurl)";
}

} // namespace quenvo::net
