// Byte counts as text, in steps of 1024: one form for the size column of the catalogue,
// another for the selection summary, a third for progress figures. The decimal separator is
// the caller's (the user's locale), so this stays free of any toolkit.
#pragma once

#include <cstdint>
#include <string>

namespace quenvo {

// The decimal separator of the texts that the store writes on its own (its log, the progress
// figures): those are Spanish whatever the process's locale.
inline constexpr char kSpanishDecimalSeparator = ',';

// The size column: "bytes", "KB", "MB", "GB" or "TB" after a space, at most two
// decimals, no integer digit required (so 0 gives " bytes").
std::string FormatSize(std::int64_t bytes, char decimalSeparator);

// The selection summary: up to "EB", at least one integer digit, at most two decimals,
// then a space and the unit ("Bytes" for plain bytes).
std::string FormatBytes(std::int64_t bytes, char decimalSeparator);

// Figures that change while a person watches them (a download's progress): the units of
// FormatBytes with exactly one decimal, so that the text keeps its width; plain bytes have
// none.
std::string FormatBytesOneDecimal(std::int64_t bytes, char decimalSeparator);

} // namespace quenvo
