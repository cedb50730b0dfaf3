// Byte counts as text for the catalogue's "Tamaño Descarga" column.
#pragma once

#include <cstdint>
#include <string>

namespace quenvo {

// The size in the largest unit of 1024 that it strictly exceeds (bytes, KB, MB, GB, TB),
// with at most two decimals, trailing zero decimals dropped and the integer digits
// optional (so zero bytes is " bytes"), e.g. 1536 -> "1.5 KB" with '.' as separator.
std::string FormatSize(std::int64_t bytes, char decimalSeparator);

} // namespace quenvo
