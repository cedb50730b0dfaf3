/*
 * Works out the figures a worker reports from the elapsed time and byte counts, with rounding, a
 * 32-bit range check and low-32-bit truncation.
 */
#include "core/download/transfer_figures.h"

#include <cmath>

namespace quenvo {

namespace {

// Halves go to the even neighbour, as the default rounding mode does.
double roundHalfEven(double value) {
    return std::nearbyint(value);
}

std::int32_t toInt32(double value) {
    // This test is false for NaN as well as for values out of range, so both give 0.
    if (!(value >= -2147483648.0 && value <= 2147483647.0)) {
        return 0;
    }
    return static_cast<std::int32_t>(value);
}

} // namespace

bool UpdateTransferFigures(TransferFigures& figures, std::uint64_t elapsedMilliseconds,
                           std::int64_t current, std::int64_t total) {
    if (elapsedMilliseconds < 1000) {
        return false;
    }
    // Whole seconds by integer division. For example, 2500 ms and 5000 bytes give 2 s and a speed
    // of 2500. With a total of 10000, that leaves (10000 - 5000) / 2500 = 2 s.
    figures.elapsedSeconds = elapsedMilliseconds / 1000;
    figures.speed = toInt32(
        roundHalfEven(static_cast<double>(current) / static_cast<double>(figures.elapsedSeconds)));
    if (figures.speed > 0) {
        figures.remainingSeconds =
            toInt32(roundHalfEven(static_cast<double>(total - current) / figures.speed));
    }
    return true;
}

std::int32_t Low32(std::int64_t value) {
    // Going through unsigned types keeps only the low bits. For example, 2^32 + 5 gives 5.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

} // namespace quenvo
