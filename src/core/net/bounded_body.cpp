#include "core/net/bounded_body.h"

#include <curl/curl.h>

namespace quenvo::net {

std::size_t KeepBoundedBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* body = static_cast<BoundedBody*>(user);
    long status = 0;
    curl_easy_getinfo(body->Handle, CURLINFO_RESPONSE_CODE, &status);
    const std::size_t bytes = size * count;
    if (status != 200) {
        return 0;
    }
    if (body->Text.size() + bytes > body->MaxBytes) {
        body->TooLarge = true;
        return 0;
    }
    body->Text.append(data, bytes);
    return bytes;
}

} // namespace quenvo::net
