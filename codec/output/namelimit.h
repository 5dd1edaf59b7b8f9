#pragma once

#include <cstddef>
#include <string>

// The longest name a folder takes, and stems cut to it. A file system that reports more
// than 255 bytes (FAT and exFAT say 1530) counts its limit in UTF-16 units, 255 of them,
// so names there are held to both.
class NameLimit
{
public:
    explicit NameLimit(const std::string &folder);

    // stem cut, never inside a character, so that stem + added is a name the folder takes;
    // the whole stem when added alone leaves no room.
    std::string fitted(const std::string &stem, const std::string &added) const;
    // After a name was refused as too long: from now on only names shorter than it. False
    // when there is no shorter one to try.
    bool refuse(const std::string &name);

private:
    bool fits(const std::string &name) const;

    size_t m_bytes;
    size_t m_utf16Units;
};
