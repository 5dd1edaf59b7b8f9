/*
 * Appends LZW codes to the caller's byte vector, from its end as given. Each put opens a Coder
 * over the writer's tables and the output past m_written, with room reserved first. stopCoding
 * then stores where it stopped, its unwritten bits, code width and next code. finish writes the
 * pending string and the end code, then the last partial byte.
 */
#include "gif/lzwwriter.h"

LzwWriter::LzwWriter(std::vector<uint8_t> &out)
    : m_out(out), m_written(out.size()), m_slots(size_t(1) << kSlotBits, kEmpty), m_pairs(size_t(1) << kPairBits, 0),
      m_children(size_t(kCodeLimit) * kChildWords, 0), m_runCodes(256 * kLongestRun, 0),
      m_runLengths(kCodeLimit, 0), m_longestRuns(256, 1), m_runTips(256)
{
    // Each byte value starts as a run of one: its own code, its own tip.
    for (int value = 0; value < 256; ++value) {
        m_runCodes[size_t(value) * kLongestRun + 1] = uint16_t(value);
        m_runLengths[size_t(value)] = 1;
        m_runTips[size_t(value)] = uint16_t(value);
    }
}

LzwWriter::Coder LzwWriter::startCoding(int codes)
{
    // Room counts from m_written, not the vector's size, whose tail past it is slack; doubling
    // keeps resizes rare.
    const size_t room = m_written + Coder::roomFor(codes);
    if (m_out.size() < room)
        m_out.resize(std::max(room, m_out.size() * 2));
    return Coder{m_slots.data(), m_pairs.data(), m_children.data(), m_runCodes.data(), m_runLengths.data(),
                 m_longestRuns.data(), m_runTips.data(), m_out.data() + m_written, m_pending, m_pendingBits, m_bits,
                 m_nextCode};
}

void LzwWriter::stopCoding(Coder coder)
{
    m_written = size_t(coder.end - m_out.data());
    m_pending = coder.pending;
    m_pendingBits = coder.pendingBits;
    m_bits = coder.bits;
    m_nextCode = coder.nextCode;
}

void LzwWriter::put(int code)
{
    Coder coder = startCoding(1);
    coder.put(uint32_t(code));
    stopCoding(coder);
}

void LzwWriter::finish()
{
    // -1 means no string is pending.
    if (m_current >= 0)
        put(m_current);
    put(kEndCode);
    // The last bits, padded. FFmpeg's GIF encoder adds a zero bit first, so a byte
    // follows even when the end code fills the one before.
    m_out.resize(m_written);
    m_out.push_back(uint8_t(m_pending));
    m_written = m_out.size();
    m_pending = 0;
    m_pendingBits = 0;
    m_current = -1;
}
