// Sizes as the tests write them: steps of 1024, as the store counts and shows them.
#pragma once

#include <cstdint>

namespace quenvo::test {

inline constexpr std::int64_t KB = 1024;
inline constexpr std::int64_t MB = KB * 1024;
inline constexpr std::int64_t GB = MB * 1024;
inline constexpr std::int64_t TB = GB * 1024;

} // namespace quenvo::test
