/*
 * Copies the settings under the lock that update also takes.
 */
#include "job/encodeconfig.h"

EncodeSettings EncodeConfig::snapshot()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_settings;
}
