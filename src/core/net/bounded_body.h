// The body of a small answer (a catalogue, its index, a list of sums) kept in memory. Only a
// 200 answer's bytes are kept, and only up to a limit; anything else ends the transfer early,
// so that a host that sends an error page or more than any such file holds costs nothing.
#pragma once

#include <cstddef>
#include <string>

typedef void CURL;

namespace quenvo::net {

struct BoundedBody {
    CURL* Handle = nullptr;
    std::size_t MaxBytes = 0;
    std::string Text;
    // Set when the answer went past MaxBytes.
    bool TooLarge = false;
};

// CURLOPT_WRITEFUNCTION with CURLOPT_WRITEDATA = BoundedBody*.
std::size_t KeepBoundedBody(char* data, std::size_t size, std::size_t count, void* user);

} // namespace quenvo::net
