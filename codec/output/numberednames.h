#pragma once

#include "output/namelimit.h"

#include <string>

// The names an output may take, in the order tried: the destination's own, then the way
// the list numbers outputs, "name(1).gif", "name(2).gif"; after "name(4).gif" comes
// "name(5).gif". Each is cut, never inside a character, to the longest name its folder
// takes, so a long name with a number added is still a name the folder can hold.
class NumberedNames
{
public:
    NumberedNames(const std::string &destination, bool hasExtension);

    std::string first();
    std::string next();
    // The name last given again with a shorter stem, after the folder refused it as too
    // long; empty when it cannot be made shorter.
    std::string shorter(const std::string &refused);

private:
    std::string named() const;

    std::string m_folder; // up to and with the last '/', empty for a bare name
    std::string m_stem;
    std::string m_extension;
    std::string m_ownNumber; // "(4)" of a destination "name(4).gif"
    std::string m_number;    // the one the name last given carries
    NameLimit m_limit;
    int m_counter = 0;
};
