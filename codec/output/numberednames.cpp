/*
 * Splits a destination into folder, stem, extension and a trailing "(n)", then builds names by
 * adding a number back and cutting the stem through NameLimit. first gives the destination's own
 * number, next counts up from it, and shorter gives the last number again after the limit has been
 * lowered.
 */
#include "output/numberednames.h"

namespace {

std::string folderPart(const std::string &destination)
{
    return destination.substr(0, destination.rfind('/') + 1); // npos + 1 is 0
}

} // namespace

NumberedNames::NumberedNames(const std::string &destination, bool hasExtension)
    : m_folder(folderPart(destination))
    , m_limit(m_folder)
{
    const size_t nameAt = m_folder.size();
    const size_t dot = hasExtension ? destination.rfind('.') : std::string::npos;
    // The dot must fall inside the file name, so a dot in a folder name is not taken as the
    // extension.
    const size_t stemEnd = dot != std::string::npos && dot > nameAt ? dot : destination.size();
    m_extension = destination.substr(stemEnd);
    m_stem = destination.substr(nameAt, stemEnd - nameAt);
    const size_t open = m_stem.rfind('(');
    // Example: stem "clip(4)" gives digits "4", counter 4 and stem "clip"; "clip()" and "clip(x)"
    // are left whole.
    if (open == std::string::npos || open + 2 >= m_stem.size() || m_stem.back() != ')')
        return;
    const std::string digits = m_stem.substr(open + 1, m_stem.size() - open - 2);
    // At most six digits keeps stoi from overflowing.
    if (digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos)
        return;
    m_counter = std::stoi(digits);
    m_ownNumber = m_stem.substr(open);
    m_stem.erase(open);
}

std::string NumberedNames::first()
{
    m_number = m_ownNumber;
    return named();
}

std::string NumberedNames::next()
{
    m_number = "(" + std::to_string(++m_counter) + ")";
    return named();
}

std::string NumberedNames::shorter(const std::string &refused)
{
    if (!m_limit.refuse(refused.substr(m_folder.size())))
        return std::string();
    const std::string name = named();
    // Empty when cutting did not make the name shorter, since the same name would only be refused
    // again.
    return name.size() < refused.size() ? name : std::string();
}

std::string NumberedNames::named() const
{
    const std::string added = m_number + m_extension;
    return m_folder + m_limit.fitted(m_stem, added) + added;
}
