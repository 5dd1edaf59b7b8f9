/*
 * Decides whether a name fits a folder by counting both its bytes and its UTF-16 units, and cuts
 * stems one whole character at a time until stem plus added fits. refuse lowers the byte limit
 * after the file system has rejected a name.
 */
#include "output/namelimit.h"

#include <algorithm>
#include <climits>
#include <unistd.h>

namespace {

constexpr size_t kUtf16Limit = 255;

bool isContinuationByte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// A character of four UTF-8 bytes takes two UTF-16 units, any other one.
size_t utf16Units(const std::string &text)
{
    size_t units = 0;
    for (const char byte : text) {
        // Lead bytes 11110xxx start four-byte characters, which need two UTF-16 units;
        // continuation bytes add nothing.
        if (!isContinuationByte(byte))
            units += (static_cast<unsigned char>(byte) & 0xF8) == 0xF0 ? 2 : 1;
    }
    return units;
}

// The last character's first byte in text; 0 for an empty text.
size_t lastCharacterAt(const std::string &text)
{
    size_t at = text.size();
    while (at > 0 && isContinuationByte(text[--at]))
        ;
    return at;
}

size_t reportedLimit(const std::string &folder)
{
    const long longest = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    // A failing or non-positive pathconf falls back to NAME_MAX.
    return longest > 0 ? size_t(longest) : size_t(NAME_MAX);
}

} // namespace

NameLimit::NameLimit(const std::string &folder)
    : m_bytes(reportedLimit(folder))
    , m_utf16Units(m_bytes > NAME_MAX ? kUtf16Limit : m_bytes)
{
}

bool NameLimit::fits(const std::string &name) const
{
    return name.size() <= m_bytes && utf16Units(name) <= m_utf16Units;
}

std::string NameLimit::fitted(const std::string &stem, const std::string &added) const
{
    if (!fits(added))
        return stem;
    std::string cut = stem;
    while (!cut.empty() && !fits(cut + added))
        cut.erase(lastCharacterAt(cut));
    return cut;
}

bool NameLimit::refuse(const std::string &name)
{
    if (name.size() <= 1)
        return false;
    // Example: a refused name of 200 bytes sets the limit to 199.
    m_bytes = std::min(m_bytes, name.size() - 1);
    return true;
}
