#pragma once

#include <cstdint>
#include <string>

// How many reads a movie may cost before its reader is stopped. Opening a movie, or
// decoding one picture of it, goes over each of its bytes a few times at most; a damaged
// sample table can send the container reader back and forth between two places for
// every one of millions of samples, each time refilling its buffer.
class ReadBudget
{
public:
    // Reads in proportion to the file's bytes, with room to spare for small files.
    void allowFor(const std::string &path);
    // No bound: playing and converting read for as long as they must.
    void lift() { m_left = kUnbounded; }
    // Counts one read; false once the allowance is spent.
    bool spend();
    // Whether a read was refused since the last allowance.
    bool overdrawn() const { return m_overdrawn; }

private:
    static constexpr int64_t kUnbounded = -1;
    int64_t m_left = kUnbounded;
    bool m_overdrawn = false;
};
