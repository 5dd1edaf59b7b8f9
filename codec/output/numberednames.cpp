#include "output/numberednames.h"

#include <climits>
#include <unistd.h>

namespace {

bool isContinuationByte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// text cut to at most bytes, never inside a UTF-8 sequence.
std::string cutToBytes(const std::string &text, size_t bytes)
{
    if (text.size() <= bytes)
        return text;
    size_t end = bytes;
    while (end > 0 && isContinuationByte(text[end]))
        --end;
    return text.substr(0, end);
}

size_t longestNameIn(const std::string &folder)
{
    const long longest = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return longest > 0 ? size_t(longest) : size_t(NAME_MAX);
}

} // namespace

NumberedNames::NumberedNames(const std::string &destination, bool hasExtension)
{
    const size_t nameAt = destination.rfind('/') + 1; // npos + 1 is 0
    m_folder = destination.substr(0, nameAt);
    m_nameMax = longestNameIn(m_folder);
    const size_t dot = hasExtension ? destination.rfind('.') : std::string::npos;
    const size_t stemEnd = dot != std::string::npos && dot > nameAt ? dot : destination.size();
    m_extension = destination.substr(stemEnd);
    m_stem = destination.substr(nameAt, stemEnd - nameAt);
    const size_t open = m_stem.rfind('(');
    if (open == std::string::npos || open + 2 >= m_stem.size() || m_stem.back() != ')')
        return;
    const std::string digits = m_stem.substr(open + 1, m_stem.size() - open - 2);
    if (digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos)
        return;
    m_number = std::stoi(digits);
    m_ownNumber = m_stem.substr(open);
    m_stem.erase(open);
}

std::string NumberedNames::named(const std::string &number) const
{
    const size_t added = number.size() + m_extension.size();
    const std::string stem = added < m_nameMax ? cutToBytes(m_stem, m_nameMax - added) : m_stem;
    return m_folder + stem + number + m_extension;
}
