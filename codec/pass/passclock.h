#pragma once

#include <cstdint>

extern "C" {
#include <libavutil/error.h>
}

// Source frame times as a pass over a time range sees them: frames before the range are
// left out, the pass ends at its end, and times count in µs from its start. Also where
// the last frame ends, which a rate filter needs to keep that frame for its whole length.
class PassClock
{
public:
    enum class Place { Before, Inside, After };

    // A rate change fills the time a picture shows with copies of it, and a movie or an
    // animation holds it as long. No real movie shows one picture for an hour, while one
    // damaged time entry can make it days: millions of copies and a job without end.
    static constexpr int64_t kLongestPictureUs = int64_t(3600) * 1000000;
    // How a pass fails on such times, beside FFmpeg's codes.
    static constexpr int kDamagedTimes = FFERRTAG('T', 'I', 'M', 'E');

    // length 0: up to the end of the source.
    PassClock(uint64_t start, uint64_t length) : m_start(start), m_length(length) {}

    // For a frame Inside, passTime receives its time in the pass. sourceEndUs: where it
    // stops showing, -1 where the source does not say.
    Place place(int64_t sourceTimeUs, int64_t sourceEndUs, int64_t &passTime);
    int64_t endTime() const;
    // True once a picture placed, or the last one up to endTime, shows longer than
    // kLongestPictureUs.
    bool showsTooLong() const;

private:
    uint64_t m_start;
    uint64_t m_length;
    int64_t m_last = -1;
    int64_t m_spacing = 1;
    int64_t m_lastEnd = -1; // where the last frame stops showing, when its source says so
    bool m_tooLong = false;
};
