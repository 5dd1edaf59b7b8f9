#include "pass/passclock.h"

#include <algorithm>

PassClock::Place PassClock::place(int64_t sourceTimeUs, int64_t sourceEndUs, int64_t &passTime)
{
    const auto time = static_cast<uint64_t>(std::max<int64_t>(0, sourceTimeUs));
    if (time < m_start)
        return Place::Before;
    if (m_length && time >= m_start + m_length)
        return Place::After;
    passTime = static_cast<int64_t>(time - m_start);
    if (m_last >= 0 && passTime > m_last)
        m_spacing = passTime - m_last;
    m_tooLong = m_tooLong || (m_last >= 0 && passTime - m_last > kLongestPictureUs);
    m_last = passTime;
    m_lastEnd = sourceEndUs > sourceTimeUs ? passTime + (sourceEndUs - sourceTimeUs) : -1;
    return Place::Inside;
}

int64_t PassClock::endTime() const
{
    // Where the last frame stops showing; one frame later where the source does not say.
    // Variable-rate phone movies often show their last picture far shorter than the
    // frames before it, and a rate filter would otherwise add a frame past the end.
    const int64_t end = m_lastEnd >= 0 ? m_lastEnd : m_last + m_spacing;
    return m_length ? std::min<int64_t>(end, static_cast<int64_t>(m_length)) : end;
}

bool PassClock::showsTooLong() const
{
    return m_tooLong || (m_last >= 0 && endTime() - m_last > kLongestPictureUs);
}
