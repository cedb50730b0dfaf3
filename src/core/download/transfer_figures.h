// The figures a download worker reports while it runs: whole seconds since it began, the
// average speed and the time left, worked out as the design's worker does, and the low 32
// bits that the progress event carries.
#pragma once

#include <cstdint>

namespace quenvo {

struct TransferFigures {
    std::uint64_t elapsedSeconds = 0;
    std::int32_t speed = 0;
    // Kept from the last figures while the speed is 0.
    std::int32_t remainingSeconds = 0;
};

// From `elapsedMilliseconds` since the start, the bytes on disk and the announced total.
// Nothing changes before the first whole second. Speed is bytes over whole seconds and the
// time left is what is missing over the speed, both rounded half to even; a figure outside
// 32 bits reads 0.
bool UpdateTransferFigures(TransferFigures& figures, std::uint64_t elapsedMilliseconds,
                           std::int64_t current, std::int64_t total);

// The low 32 bits of `value`, as the progress event's parameters carry them.
std::int32_t Low32(std::int64_t value);

} // namespace quenvo
