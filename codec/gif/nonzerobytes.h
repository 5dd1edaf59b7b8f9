#pragma once

#include <cstdint>

// The top bit of each byte of `eight` that is not zero, every other bit clear: eight bytes
// told at once, without a branch, to be walked a set bit at a time.
inline uint64_t nonZeroBytes(uint64_t eight)
{
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
    return (((eight & kLow7) + kLow7) | eight) & ~kLow7;
}
