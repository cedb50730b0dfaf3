// What a failed transfer says to a person: libcurl's own texts (curl_easy_strerror and its
// error buffer) are English, so the store names the failure in Spanish and keeps libcurl's
// code for whoever looks further. Any thread may call it.
#pragma once

#include <curl/curl.h>
#include <string>

namespace quenvo::net {

// "no se encontró el servidor (código 6 de libcurl)": what `result` means, in Spanish, with
// its number; no final period.
std::string TransferErrorText(CURLcode result);

} // namespace quenvo::net
