/*
 * Splits and trims typed NAME=VALUE text without touching any widget.
 */
#include "PairText.h"

#include <sstream>

std::pair<std::string, std::string> splitPair(const std::string &text)
{
    // Later equals signs stay in the value: "A=b=c" gives {"A", "b=c"}.
    const std::size_t equal = text.find('=');
    if (equal == std::string::npos)
        return {text, ""};
    return {text.substr(0, equal), text.substr(equal + 1)};
}

std::optional<Bs_pair_list> parseMultiplePairs(const std::string &text)
{
    if (text.find('=') == std::string::npos)
        return std::nullopt;
    Bs_pair_list pairs;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find('=') != std::string::npos)
            pairs.push_back(splitPair(line));
    return pairs;
}

std::string trimmed(const std::string &text)
{
    // Inner space survives: for " a b" first is 1 and the last kept index 3, so three characters
    // are copied.
    const char *space = " \t\n\r\f\v";
    const std::size_t first = text.find_first_not_of(space);
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}
