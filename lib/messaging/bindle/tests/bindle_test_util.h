// Helpers of the messaging library's tests: hex texts and a warning recorder.
#ifndef BINDLE_TEST_UTIL_H
#define BINDLE_TEST_UTIL_H

#include "gerr.h"

#include <cctype>
#include <string>
#include <vector>

// "00 01 'A'..." is not supported: hex digits only, blanks ignored.
inline std::string from_hex(const std::string &hex)
{
    std::string bytes, digits;
    for (char c : hex)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    return bytes;
}

inline std::string to_hex(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        if (!hex.empty())
            hex += ' ';
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// Records the library's warnings while it lives.
class WarningRecorder {
public:
    WarningRecorder() { GErr::set_warning_cb(record, this); }
    ~WarningRecorder() { GErr::set_warning_cb(nullptr, nullptr); }
    const std::vector<std::string> &warnings() const { return warnings_; }
    void clear() { warnings_.clear(); }

private:
    static void record(const char *text, void *self) { static_cast<WarningRecorder *>(self)->warnings_.push_back(text); }
    std::vector<std::string> warnings_;
};

#endif
